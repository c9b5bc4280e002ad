/*
 * Builds one control for each row of the source settings table and keeps it in step with the page
 * state. The constructor picks a control from the type of member the row points to, and the
 * controls write edits straight to the state. In the other direction, rebuild() reads the settings
 * back and decides which rows show. Controls are kept in table order, so a row's index in the
 * table is also its index in rows_, and the lookups and rebuild() depend on that.
 */
#include "ui/panel/source_group.h"

#include "codec/qt_text.h"
#include "studio/studio_page_state.h"
#include "pipeline/source_kind.h"
#include "ui/controls/panel_drop_down.h"
#include "ui/controls/section_label.h"
#include "ui/controls/slider.h"
#include "ui/controls/switch.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Scales the stored value to panel units and rounds to a whole number, halves away from zero. With
// a panelScale of 100, a stored 0.354 reads as 35, followed by the row's unit.
QString valueText(const SourceSettingRow& row, double value) {
    return QString::number(std::llround(value * row.panelScale)) + toQString(row.unit);
}

// "Make tileable · De-light": what the group holds, as its button names it.
QString groupName() {
    QStringList names;
    for (const SourceSettingRow& row : sourceSettingRows()) {
        // How the source is read is no step on it: its row is there once the group is open.
        if (row.enabledBy.empty() && !row.isChoice()) names << toQString(row.label);
    }
    return names.join(QStringLiteral(" · "));
}

}  // namespace

SourceGroup::SourceGroup(StudioPageState& state, QToolButton& button, QWidget* parent)
    : QWidget(parent), state_(state), button_(button) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    for (const SourceSettingRow& row : sourceSettingRows()) {
        QWidget* control = nullptr;
        // The type held in row.member alone decides the control. The static casts in rebuild()
        // rely on the same pairing, so a new member type needs a branch in both places.
        if (const auto number = std::get_if<double SourceSettings::*>(&row.member)) {
            auto* slider = new Slider(this);
            // The slider works in panel units and the state in stored ones, hence the division: at
            // a scale of 100, position 35 is stored as 0.35. The scale must not be zero. Field and
            // scale are captured by value, so the handler doesn't depend on the loop's row.
            connect(slider, &Slider::changed, this,
                    [this, field = *number, scale = row.panelScale](double position) { state_.setSourceNumber(field, position / scale); });
            connect(slider, &Slider::released, this, [this] { state_.sourceReleased(); });
            control = slider;
        } else if (const auto choice = std::get_if<SourceKind SourceSettings::*>(&row.member)) {
            // This call also sets kindBox_, which rebuild() uses without a null check, so the
            // table must hold a choice row. A second one would replace the pointer to the first.
            control = makeChoice(row);
        } else {
            auto* toggle = new Switch(this);
            connect(toggle, &Switch::toggled, this, [this, field = std::get<bool SourceSettings::*>(row.member)](bool on) {
                state_.setSourceTruth(field, on);
                state_.sourceReleased();  // a toggle has no separate release
            });
            control = toggle;
        }
        rows_.push_back(control);
        column->addWidget(control);
    }
    button_.setText(groupName());
    button_.setFont(theme::font(11));
    button_.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_.setAutoRaise(true);
    button_.setCursor(Qt::PointingHandCursor);
    button_.setFocusPolicy(Qt::TabFocus);
    connect(&button_, &QToolButton::clicked, this, [this] {
        // While a step is on the rows stay: they show what the maps are made from.
        if (state_.sourceSettings().changesPixels()) return;
        open_ = !open_;
        rebuild();
    });
    // Gives the button its arrow and the rows their first values. It has to come last, since it
    // needs every row and kindBox_ in place.
    rebuild();
}

// The label over the drop-down, as a slider's over its track.
QWidget* SourceGroup::makeChoice(const SourceSettingRow& row) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(toQString(row.label), box);
    label->setFont(theme::font(13, QFont::Medium));
    theme::setTextColour(*label, theme::onSurface);
    kindBox_ = new PanelDropDown(box);
    kindBox_->setFocusPolicy(Qt::StrongFocus);
    kindBox_->setAccessibleName(toQString(row.label));
    // Entries are added in the order of kSourceKinds, so an entry's index serves as the index of
    // its kind, both here and in rebuild().
    for (const SourceKindTexts& entry : kSourceKinds) kindBox_->addItem(toQString(entry.label));
    dropdownDecoration(*kindBox_);
    label->setBuddy(kindBox_);
    // QComboBox emits activated only when the user picks an entry, so the setCurrentIndex() call
    // in rebuild() doesn't write back to the state.
    connect(kindBox_, &QComboBox::activated, this,
            [this](int entry) { state_.setSourceKind(kSourceKinds[static_cast<std::size_t>(entry)].kind); });
    layout->addWidget(label);
    layout->addWidget(kindBox_);
    return box;
}

// A step that is on overrides open_ without changing it. If the group was never opened, switching
// its last step off therefore folds it again at the next rebuild().
bool SourceGroup::expanded() const { return open_ || state_.sourceSettings().changesPixels(); }

Switch* SourceGroup::switchOf(std::string_view name) const {
    const SourceSettingRow* row = findSourceSetting(name);
    // The distance from the start of the table gives the row's index, which works because
    // findSourceSetting() points into that same table. The cast gives null when the row has
    // another kind of control.
    return row ? qobject_cast<Switch*>(rows_[static_cast<std::size_t>(row - sourceSettingRows().data())]) : nullptr;
}

Slider* SourceGroup::sliderOf(std::string_view name) const {
    const SourceSettingRow* row = findSourceSetting(name);
    return row ? qobject_cast<Slider*>(rows_[static_cast<std::size_t>(row - sourceSettingRows().data())]) : nullptr;
}

// Call this after the settings or open_ change. While the group is folded, the sliders and
// switches keep their old contents; they are refreshed by the rebuild that unfolds them.
void SourceGroup::rebuild() {
    const SourceSettings& settings = state_.sourceSettings();
    const bool shown = expanded();
    setVisible(shown);
    button_.setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    button_.setAccessibleDescription(shown ? QStringLiteral("Hides the source steps") : QStringLiteral("Shows the source steps"));
    // The reading shows in the drop-down whether the rows are open or not.
    const auto entry = std::find_if(kSourceKinds.begin(), kSourceKinds.end(),
                                    [&](const SourceKindTexts& e) { return e.kind == settings.kind; });
    kindBox_->setCurrentIndex(static_cast<int>(entry - kSourceKinds.begin()));
    if (!shown) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const SourceSettingRow& row = sourceSettingRows()[i];
        bool rowShown = true;
        // enabledBy must name an existing row with a bool member: an unknown name would
        // dereference null, and another member type would make std::get throw.
        if (!row.enabledBy.empty()) rowShown = settings.*std::get<bool SourceSettings::*>(findSourceSetting(row.enabledBy)->member);
        rows_[i]->setVisible(rowShown);
        if (!rowShown) continue;
        if (const auto number = std::get_if<double SourceSettings::*>(&row.member)) {
            // The inner star dereferences the pointer from get_if, and the member pointer it
            // yields is then applied to settings.
            const double value = settings.**number;
            // Position and both limits are scaled alike, so a stored range of 0 to 1 at a scale of
            // 100 becomes a track from 0 to 100.
            static_cast<Slider*>(rows_[i])->present(toQString(row.label), valueText(row, value), value * row.panelScale,
                                                    row.min * row.panelScale, row.max * row.panelScale);
        } else if (!row.isChoice()) {  // the choice is set above, open or not
            static_cast<Switch*>(rows_[i])->present(toQString(row.label), settings.*std::get<bool SourceSettings::*>(row.member));
        }
    }
}

}  // namespace corvane
