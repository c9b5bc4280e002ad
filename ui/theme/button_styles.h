#pragma once

class QPushButton;

namespace corvane {

/// The amber button of the panel's main actions.
void styleFilled(QPushButton& button);
/// The outlined button of the secondary actions.
void styleOutlined(QPushButton& button);
/// The compact chip of an example source.
void styleChip(QPushButton& button);

}  // namespace corvane
