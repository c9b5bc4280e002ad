#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace corvane {

/// A section heading: the text in capitals, 10.5 px bold, letter spacing 1.4,
/// muted grey, with more space above than below.
QLabel* sectionLabel(const QString& text, QWidget* parent = nullptr);

/// Gives a drop-down the dense outlined look of the preset field: a 1 px
/// outline with corner radius 8, 13 px entries, and an open list with the
/// dark fill of an unselected map tile.
void dropdownDecoration(QComboBox& comboBox);

}  // namespace corvane
