#pragma once

#include "pipeline/source_settings.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QComboBox;
class QToolButton;

namespace corvane {

class Slider;
class StudioPageState;
class Switch;

/// The panel's Source group: the steps on the source before its maps, one
/// row per row of sourceSettingRows(). While every step is off it shows
/// nothing but its button, on the line of the Source heading; the button
/// opens the rows. A number row that needs a switch shows while that switch
/// is on. Whether the group is open is the group's own, as the preset
/// drop-down's shown entry is the panel's; the values are the state's.
class SourceGroup : public QWidget {
    Q_OBJECT

public:
    /// `button` is the group's opener, placed by the panel; the group sets its arrow, texts and state.
    SourceGroup(StudioPageState& state, QToolButton& button, QWidget* parent = nullptr);

    void rebuild();

    /// The row of `name` (a SourceSettingRow's): its switch or slider; null for another kind of row.
    Switch* switchOf(std::string_view name) const;
    Slider* sliderOf(std::string_view name) const;
    QToolButton& button() const { return button_; }
    /// The "Read source as" drop-down.
    QComboBox& kindBox() const { return *kindBox_; }
    /// Whether the rows show: opened, or a step is on.
    bool expanded() const;

private:
    StudioPageState& state_;
    QToolButton& button_;
    QWidget* makeChoice(const SourceSettingRow& row);

    std::vector<QWidget*> rows_;  ///< one per row of sourceSettingRows()
    QComboBox* kindBox_ = nullptr;
    bool open_ = false;
};

}  // namespace corvane
