#include "ui/panel/settings_panel.h"
#include "codec/qt_text.h"

#include "pipeline/source_kind.h"
#include "pipeline/style_presets.h"
#include "studio/example_assets.h"
#include "studio/studio_page_state.h"
#include "ui/theme/button_styles.h"
#include "ui/controls/histogram_view.h"
#include "ui/controls/map_chip.h"
#include "ui/controls/panel_drop_down.h"
#include "ui/controls/section_label.h"
#include "ui/controls/slider.h"
#include "ui/controls/switch.h"
#include "ui/controls/elided_label.h"
#include "ui/panel/action_button.h"
#include "ui/panel/flow_layout.h"
#include "ui/panel/source_group.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// The panel's buttons take focus from the keyboard only (a click leaves no
// focus ring behind), and Return presses them as Space does.
void keyboardReady(QPushButton& button) {
    button.setFocusPolicy(Qt::TabFocus);
    button.setAutoDefault(true);
    button.setCursor(Qt::PointingHandCursor);
}

QPushButton* makeButton(const QString& icon, QRgb iconColour, bool filled, QWidget* parent) {
    auto* button = new QPushButton(parent);
    keyboardReady(*button);
    button->setIcon(themedIcon(icon, iconColour));
    button->setIconSize(QSize(18, 18));
    if (filled) styleFilled(*button);
    else styleOutlined(*button);
    return button;
}

// The pinned section's buttons: two to a row, their texts wrapped where a
// long kind name needs two lines.
ActionButton* makeActionButton(const QString& icon, bool filled, QWidget* parent) {
    const QRgb text = filled ? theme::onAccent : theme::onSurface;
    auto* button = new ActionButton(text, theme::mutedText, parent);
    keyboardReady(*button);
    button->setIcon(themedIcon(icon, text));
    button->setIconSize(QSize(16, 16));
    if (filled) styleFilled(*button);
    else styleOutlined(*button);
    button->setFont(theme::font(12, filled ? QFont::DemiBold : QFont::Medium));
    return button;
}

// Qt's interface for a scroll area names only its viewport and scroll bars,
// which would hide the pinned section from assistive tools: the panel is a
// plain pane of all its children instead.
QAccessibleInterface* panelAccessibility(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<SettingsPanel*>(object)) return new QAccessibleWidget(panel, QAccessible::Pane);
    return nullptr;
}

}  // namespace

SettingsPanel::SettingsPanel(StudioPageState& state, QWidget* parent) : QScrollArea(parent), state_(state) {
    static const bool accessible = [] {
        QAccessible::installFactory(panelAccessibility);
        return true;
    }();
    (void)accessible;
    setFixedWidth(kWidth);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tab stops at the rows, not at the column around them; the column
    // scrolls to whichever row takes the focus.
    setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget(this);
    content->setAutoFillBackground(true);
    QPalette background = content->palette();
    background.setColor(QPalette::Window, theme::colour(theme::headerBackground));
    content->setPalette(background);
    setPalette(background);
    auto* column = new QVBoxLayout(content);
    column_ = column;
    // Tight rows, so the selected kind's first settings show under the tiles without a scroll.
    column->setContentsMargins(16, 2, 16, 12);
    column->setSpacing(4);

    // The Source heading shares its line with the button of the source steps,
    // so while they are off they take no room of their own.
    auto* sourceHeading = new QHBoxLayout;
    sourceHeading->setContentsMargins(0, 0, 0, 0);
    sourceHeading->addWidget(sectionLabel(QStringLiteral("Source"), content));
    sourceHeading->addStretch(1);
    sourceStepsButton_ = new QToolButton(content);
    sourceHeading->addWidget(sourceStepsButton_, 0, Qt::AlignVCenter);
    column->addLayout(sourceHeading);
    column->addWidget(buildSource(content));

    column->addWidget(sectionLabel(QStringLiteral("Output map"), content));
    column->addWidget(buildMapSelector(content));

    column->addWidget(sectionLabel(QStringLiteral("Preset"), content));
    presetRow_ = buildPresetRow(content);
    column->addWidget(presetRow_);

    groupHeading_ = sectionLabel(QString(), content);
    column->addWidget(groupHeading_);
    // The rows in table order: a group that opens a block brings its
    // heading, and the histogram closes the levels block.
    std::optional<RowGroup> previous;
    for (const PanelRow& row : panelRows()) {
        const RowGroup group = row.group();
        if (previous && inLevelsBlock(*previous) && !inLevelsBlock(group)) column->addWidget(buildHistogramBox(content));
        if (group != previous && blockHeading(group)) {
            QLabel* heading = sectionLabel(QString::fromUtf8(blockHeading(group)), content);
            column->addWidget(heading);
            blockHeadings_.push_back({group, heading});
            if (group == RowGroup::levels) levelsHeading_ = heading;
        }
        if (row.slider) column->addWidget(makeSlider(*row.slider, content));
        else column->addWidget(makeSwitch(*row.toggle, content));
        previous = group;
    }
    if (previous && inLevelsBlock(*previous)) column->addWidget(buildHistogramBox(content));

    column->addStretch(1);

    setWidget(content);
    generateSection_ = buildGenerateSection();
    // A row that takes the focus from outside the column (Tab coming round
    // from the stage) is scrolled into view, as Tab within the column does.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now);
    });
    // The scroll bar comes and goes with the rows' height.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &SettingsPanel::placeGenerateSection);
    rebuild();
}

// The section keeps the texts, order and enabled rules of the rows above it
// would have; it sits in the scroll area's bottom margin, under the rows.
QWidget* SettingsPanel::buildGenerateSection() {
    auto* section = new QWidget(this);
    section->setAutoFillBackground(true);
    QPalette background = section->palette();
    background.setColor(QPalette::Window, theme::colour(theme::headerBackground));
    section->setPalette(background);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 0, 16, 6);
    column->setSpacing(5);
    // A hairline between the rows that scroll away and the section that stays.
    auto* line = new QWidget(section);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette hairline = line->palette();
    hairline.setColor(QPalette::Window, theme::colour(theme::hairline));
    line->setPalette(hairline);
    column->addWidget(line);
    QLabel* heading = sectionLabel(QStringLiteral("Generate"), section);
    heading->setContentsMargins(0, 0, 0, 0);  // the hairline above already sets it apart
    column->addWidget(heading);
    generateButton_ = makeActionButton(QStringLiteral("magic_wand"), true, section);
    connect(generateButton_, &QPushButton::clicked, this, [this] { state_.generate(false); });
    generateAllButton_ = makeActionButton(QStringLiteral("layers"), false, section);
    generateAllButton_->setText(QStringLiteral("Generate all maps"));
    connect(generateAllButton_, &QPushButton::clicked, this, [this] { state_.generate(true); });
    exportButton_ = makeActionButton(QStringLiteral("save"), false, section);
    connect(exportButton_, &QPushButton::clicked, this, [this] { state_.exportMap(); });
    exportAllButton_ = makeActionButton(QStringLiteral("folder_upload"), false, section);
    exportAllButton_->setText(QStringLiteral("Export all maps…"));
    connect(exportAllButton_, &QPushButton::clicked, this, [this] { state_.exportAll(); });
    // Two rows of two, in the rows' order: Generate, Generate all maps, then the two exports.
    auto* grid = new QGridLayout;
    actionGrid_ = grid;
    grid->setSpacing(5);
    grid->addWidget(generateButton_, 0, 0);
    grid->addWidget(generateAllButton_, 0, 1);
    grid->addWidget(exportButton_, 1, 0);
    grid->addWidget(exportAllButton_, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    progress_ = new QProgressBar(section);
    progress_->setRange(0, 0);  // indeterminate
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 1px; }"
                                            "QProgressBar::chunk { background: %2; }")
                                 .arg(theme::css(theme::divider), theme::css(theme::accent)));
    // Over the section's bottom margin, outside the layout: no room of its
    // own, so nothing moves when a bake starts.
    progress_->raise();
    section->installEventFilter(this);
    return section;
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == generateSection_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placeProgressBar();
    }
    return QScrollArea::eventFilter(watched, event);
}

// Under the last buttons, in the middle of the section's bottom margin.
void SettingsPanel::placeProgressBar() {
    const QMargins margins = generateSection_->layout()->contentsMargins();
    const int top = generateSection_->height() - margins.bottom() / 2 - progress_->height() / 2 - 1;
    progress_->setGeometry(margins.left(), top, generateSection_->width() - margins.left() - margins.right(), progress_->height());
}

void SettingsPanel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeGenerateSection();
}

void SettingsPanel::placeGenerateSection() {
    // Its buttons wrap their texts at the panel's width, so the height follows
    // the width; the two buttons of a row keep one height.
    QLayout& layout = *generateSection_->layout();
    const QMargins sectionMargins = layout.contentsMargins();
    const int columnWidth = (width() - sectionMargins.left() - std::max(sectionMargins.right(), 16 + width() - viewport()->width()) -
                             actionGrid_->horizontalSpacing()) / 2;
    for (const auto& [left, right] : {std::pair{generateButton_, generateAllButton_}, std::pair{exportButton_, exportAllButton_}}) {
        // The grid may round a column a pixel or two either way; the row fits them all.
        int rowHeight = 0;
        for (int w = columnWidth - 2; w <= columnWidth + 2; ++w) {
            rowHeight = std::max({rowHeight, left->heightForWidth(w), right->heightForWidth(w)});
        }
        if (left->height() != rowHeight || left->minimumHeight() != rowHeight) {
            left->setFixedHeight(rowHeight);
            right->setFixedHeight(rowHeight);
        }
    }
    const int height = layout.hasHeightForWidth() ? layout.totalHeightForWidth(width()) : generateSection_->sizeHint().height();
    // Pinned while that leaves two slider rows in view under the preset row
    // (at the window's smallest size too); in a shorter window the settings
    // come first and the section goes back to the end of the rows (the menus
    // and their keys still reach it).
    const int sliderRow = slider(SliderId::blurRadius).sizeHint().height() + column_->spacing();
    const int settingsTop = presetRow_->y() + presetRow_->height() + column_->spacing() + groupHeading_->sizeHint().height();
    const bool pin = this->height() - height >= settingsTop + 2 * sliderRow + column_->spacing();
    if (pin != pinned_) {
        pinned_ = pin;
        QMargins margins = layout.contentsMargins();
        if (pin) {
            column_->removeWidget(generateSection_);
            generateSection_->setParent(this);
            margins.setLeft(16);
            layout.setContentsMargins(margins);
            generateSection_->show();
        } else {
            setViewportMargins(0, 0, 0, 0);
            margins.setLeft(0);
            margins.setRight(0);
            layout.setContentsMargins(margins);
            column_->addWidget(generateSection_);
            return;
        }
    }
    if (!pin) return;
    if (viewportMargins() != QMargins(0, 0, 0, height)) setViewportMargins(0, 0, 0, height);
    generateSection_->setGeometry(0, this->height() - height, width(), height);
    // Its buttons line up with the rows above, beside the scroll bar when there is one.
    QMargins margins = generateSection_->layout()->contentsMargins();
    margins.setRight(16 + width() - viewport()->width());
    if (margins != generateSection_->layout()->contentsMargins()) generateSection_->layout()->setContentsMargins(margins);
}

QWidget* SettingsPanel::buildSource(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);

    openButton_ = makeButton(QStringLiteral("folder_open"), theme::onAccent, true, block);
    openButton_->setText(QStringLiteral("Open texture…"));
    connect(openButton_, &QPushButton::clicked, this, [this] { state_.pickFile(); });
    rows->addWidget(openButton_);

    auto* examples = new QWidget(block);
    auto* flow = new FlowLayout(examples, 4);
    for (const ExampleAsset& example : exampleAssets()) {
        auto* chip = new QPushButton(example.buttonText(), examples);
        styleChip(*chip);
        keyboardReady(*chip);
        const QString path = QString::fromUtf8(example.path);
        const QString name = example.displayName();
        connect(chip, &QPushButton::clicked, this, [this, path, name] { state_.loadAsset(path, name); });
        flow->addWidget(chip);
        exampleButtons_.push_back(chip);
    }
    rows->addWidget(examples);

    // Cut in the middle, so a long file name keeps its extension in view.
    sourceName_ = new ElidedLabel(block, Qt::ElideMiddle);
    sourceName_->setFont(theme::font(12, QFont::Medium));
    sourceInfo_ = new QLabel(block);
    sourceInfo_->setFont(theme::font(11));
    theme::setTextColour(*sourceInfo_, theme::secondaryText);
    // One line, the size at its end: the rows below need the height more.
    auto* names = new QHBoxLayout();
    names->setSpacing(8);
    names->addWidget(sourceName_, 1);
    names->addWidget(sourceInfo_, 0, Qt::AlignRight | Qt::AlignVCenter);
    rows->addLayout(names);
    // Shown only while the file looks like a normal map read as a picture; it never switches by itself.
    normalMapOffer_ = new QPushButton(QStringLiteral("This looks like a normal map — read it as one"), block);
    styleChip(*normalMapOffer_);
    keyboardReady(*normalMapOffer_);
    normalMapOffer_->setVisible(false);
    connect(normalMapOffer_, &QPushButton::clicked, this, [this] { state_.setSourceKind(state_.offeredSourceKind()); });
    rows->addWidget(normalMapOffer_);
    // The steps on the source before every map, under its name while shown.
    sourceGroup_ = new SourceGroup(state_, *sourceStepsButton_, block);
    rows->addWidget(sourceGroup_);
    return block;
}

QWidget* SettingsPanel::buildMapSelector(QWidget* parent) {
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (MapKind kind : kAllMapKinds) {
        auto* chip = new MapChip(kind, grid);
        connect(chip, &MapChip::clicked, this, [this, kind] { state_.selectKind(kind); });
        layout->addWidget(chip, index(kind) / 3, index(kind) % 3);
        chips_[static_cast<std::size_t>(index(kind))] = chip;
    }
    return grid;
}

QWidget* SettingsPanel::buildPresetRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    presetBox_ = new PanelDropDown(row);
    presetBox_->setFocusPolicy(Qt::StrongFocus);
    presetBox_->addItem(QStringLiteral("Custom"));
    for (const StylePreset& preset : stylePresets()) presetBox_->addItem(toQString(preset.name));
    dropdownDecoration(*presetBox_);
    // Chosen by its text, and applied again when the shown entry is chosen once more.
    connect(presetBox_, &QComboBox::activated, this, [this](int entry) {
        state_.applyPreset(presetIndexForName(presetBox_->itemText(entry).toStdString()));
    });
    layout->addWidget(presetBox_, 1);

    resetButton_ = new QToolButton(row);
    resetButton_->setIcon(themedIcon(QStringLiteral("restart"), theme::secondaryText));
    resetButton_->setIconSize(QSize(20, 20));
    resetButton_->setAutoRaise(true);
    resetButton_->setCursor(Qt::PointingHandCursor);
    connect(resetButton_, &QToolButton::clicked, this, [this] { state_.resetKind(); });
    layout->addWidget(resetButton_);
    return row;
}

QWidget* SettingsPanel::buildHistogramBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("histogramBox"));
    box->setStyleSheet(QStringLiteral("#histogramBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(theme::css(theme::insetWell), theme::css(theme::hairline)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(4);
    histogramView_ = new HistogramView(box);
    histogramView_->setFixedHeight(54);
    layout->addWidget(histogramView_);
    auto* caption = new QLabel(QStringLiteral("Source luminance histogram"), box);
    caption->setFont(theme::font(10));
    theme::setTextColour(*caption, theme::mutedText);
    layout->addWidget(caption);
    histogramBox_ = box;
    return box;
}

Slider* SettingsPanel::makeSlider(const SliderRow& row, QWidget* parent) {
    auto* slider = new Slider(parent);
    // The field takes the exact quotient: the sliders are continuous, only the text rounds.
    connect(slider, &Slider::changed, this, [this, &row](double position) { state_.setNumber(row.field, position / row.scale); });
    connect(slider, &Slider::released, this, [this] { state_.regenerateLive(); });
    sliders_.push_back(slider);
    return slider;
}

Switch* SettingsPanel::makeSwitch(const SwitchRow& row, QWidget* parent) {
    auto* toggle = new Switch(parent);
    connect(toggle, &Switch::toggled, this, [this, &row](bool value) {
        state_.setTruth(row.field, value);
        state_.regenerateLive();  // a toggle has no separate release
    });
    switches_.push_back(toggle);
    return toggle;
}

void SettingsPanel::rebuild() {
    const MapKind kind = state_.kind();
    const bool busy = state_.busy();
    const MapSettings& settings = state_.settings(kind);

    openButton_->setEnabled(!busy);
    for (QPushButton* example : exampleButtons_) example->setEnabled(!busy);
    sourceName_->setText(state_.sourceName());
    sourceInfo_->setText(state_.sourceInfo());
    sourceGroup_->rebuild();
    normalMapOffer_->setVisible(state_.offersNormalMap());

    for (MapKind k : kAllMapKinds) chip(k).present(k == kind, state_.hasResult(k));
    const QString resetText = QStringLiteral("Reset ") + toQString(shortLabel(kind)) + QStringLiteral(" settings");
    resetButton_->setToolTip(resetText);
    resetButton_->setAccessibleName(resetText);  // an icon alone says nothing to a screen reader
    groupHeading_->setText(toQString(settingsHeading(kind)).toUpper());

    for (std::size_t i = 0; i < sliderRows().size(); ++i) {
        const SliderRow& row = sliderRows()[i];
        const bool shown = groupShownFor(row.group, kind);
        sliders_[i]->setVisible(shown);
        if (!shown) continue;
        const double field = settings.*row.field;
        sliders_[i]->present(QString::fromUtf8(row.label), sliderValueText(row, field), field * row.scale, row.min, row.max);
    }
    for (std::size_t i = 0; i < switchRows().size(); ++i) {
        const SwitchRow& row = switchRows()[i];
        const bool shown = groupShownFor(row.group, kind);
        switches_[i]->setVisible(shown);
        if (shown) switches_[i]->present(QString::fromUtf8(row.label), settings.*row.field);
    }
    for (const auto& [group, heading] : blockHeadings_) heading->setVisible(groupShownFor(group, kind));
    const bool histogramShown = groupShownFor(RowGroup::levels, kind) && state_.histogram();
    histogramBox_->setVisible(histogramShown);
    if (histogramShown) histogramView_->present(state_.histogram());

    generateButton_->setText(QStringLiteral("Generate ") + toQString(label(kind)));
    generateButton_->setEnabled(!busy);
    generateAllButton_->setEnabled(!busy);
    // The format by its short name ("EXR"): the button is narrow.
    exportButton_->setText(QStringLiteral("Export ") + toQString(label(kind)) + QStringLiteral(" · ") +
                           toQString(mapFileFormatInfo(fileFormatOf(state_.exportOptions())).name).toUpper());
    exportButton_->setEnabled(state_.hasResult(kind));
    exportAllButton_->setEnabled(state_.hasAnyMapPixels());
    // Files written of all an export writes; a bake alone has no measure.
    const auto& exporting = state_.exportProgress();
    if (exporting && !busy) {
        progress_->setRange(0, exporting->total);
        progress_->setValue(exporting->written);
    } else {
        progress_->setRange(0, 0);
    }
    progress_->setVisible(busy || exporting);
    // The buttons' texts follow the kind, and a long name takes two lines.
    placeGenerateSection();
}

}  // namespace corvane
