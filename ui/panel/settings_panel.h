#pragma once

#include "ui/panel/setting_rows.h"

#include <QScrollArea>

#include <array>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QGridLayout;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class ElidedLabel;
class HistogramView;
class MapChip;
class Slider;
class SourceGroup;
class StudioPageState;
class Switch;

/// The left column: source, output map, preset, the selected kind's settings,
/// generate and export. The rows scroll; the Generate section stays pinned at
/// the foot of the column, so the main actions are always in reach. Every row shows the state at each rebuild and every
/// control writes back to it; only the preset drop-down's shown entry is the
/// panel's own.
class SettingsPanel : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;

    SettingsPanel(StudioPageState& state, QWidget* parent = nullptr);

    void rebuild();

    // The controls, for the page's menu and for tests.
    QPushButton& openButton() const { return *openButton_; }
    const std::vector<QPushButton*>& exampleButtons() const { return exampleButtons_; }
    ElidedLabel& sourceName() const { return *sourceName_; }
    QLabel& sourceInfo() const { return *sourceInfo_; }
    SourceGroup& sourceGroup() const { return *sourceGroup_; }
    MapChip& chip(MapKind kind) const { return *chips_[static_cast<std::size_t>(index(kind))]; }
    QComboBox& presetBox() const { return *presetBox_; }
    /// The one-line offer to read a source that looks like a normal map as one.
    QPushButton& normalMapOffer() const { return *normalMapOffer_; }
    QToolButton& resetButton() const { return *resetButton_; }
    QLabel& groupHeading() const { return *groupHeading_; }
    Slider& slider(SliderId id) const { return *sliders_[rowIndex(id)]; }
    Switch& optionSwitch(SwitchId id) const { return *switches_[rowIndex(id)]; }
    QWidget& levelsHeading() const { return *levelsHeading_; }
    QWidget& histogramBox() const { return *histogramBox_; }
    HistogramView& histogram() const { return *histogramView_; }
    QPushButton& generateButton() const { return *generateButton_; }
    QPushButton& generateAllButton() const { return *generateAllButton_; }
    QPushButton& exportButton() const { return *exportButton_; }
    QPushButton& exportAllButton() const { return *exportAllButton_; }
    QProgressBar& progress() const { return *progress_; }
    /// The Generate section: pinned under the scrolling rows, or the last of
    /// them in a window too short for both it and the first settings.
    QWidget& generateSection() const { return *generateSection_; }
    bool generateSectionPinned() const { return pinned_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSource(QWidget* parent);
    QWidget* buildMapSelector(QWidget* parent);
    QWidget* buildPresetRow(QWidget* parent);
    QWidget* buildHistogramBox(QWidget* parent);
    QWidget* buildGenerateSection();
    void placeGenerateSection();
    void placeProgressBar();
    Slider* makeSlider(const SliderRow& row, QWidget* parent);
    Switch* makeSwitch(const SwitchRow& row, QWidget* parent);

    StudioPageState& state_;
    QPushButton* openButton_ = nullptr;
    std::vector<QPushButton*> exampleButtons_;
    ElidedLabel* sourceName_ = nullptr;
    QLabel* sourceInfo_ = nullptr;
    SourceGroup* sourceGroup_ = nullptr;
    QToolButton* sourceStepsButton_ = nullptr;
    QPushButton* normalMapOffer_ = nullptr;
    std::array<MapChip*, kMapKindCount> chips_{};
    QComboBox* presetBox_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QLabel* groupHeading_ = nullptr;
    std::vector<Slider*> sliders_;    ///< one per row of sliderRows(), in order
    std::vector<Switch*> switches_;   ///< one per row of switchRows(), in order
    std::vector<std::pair<RowGroup, QWidget*>> blockHeadings_;  ///< "Levels", "Options"
    QWidget* levelsHeading_ = nullptr;
    QWidget* histogramBox_ = nullptr;
    HistogramView* histogramView_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* generateAllButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* exportAllButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* generateSection_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* actionGrid_ = nullptr;
    QWidget* presetRow_ = nullptr;
    bool pinned_ = true;
};

}  // namespace corvane
