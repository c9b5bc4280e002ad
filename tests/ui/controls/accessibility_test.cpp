// The drawn controls as a screen reader meets them: Qt's accessibility
// interface gives their role, name, value and state, and acts on them.

#include "ui/controls/map_chip.h"
#include "ui/controls/slider.h"
#include "ui/controls/switch.h"

#include <QAccessible>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace corvane::test {
namespace {

// Asks Qt for the widget's interface and throws when there is none, so a test stops with a clear
// message instead of dereferencing null. Qt keeps ownership of the interface: the reference must
// not outlive the widget, and no test deletes it.
QAccessibleInterface& accessible(QWidget& widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    if (!iface) throw std::runtime_error("no accessible interface");
    return *iface;
}

TEST(Accessibility, ASliderReadsAsASliderWithItsValueInItsUnit) {
    Slider slider;
    // The text and the number are passed separately and differ on purpose, so the checks below can
    // tell which of the two each accessible property reads.
    slider.present(QStringLiteral("Search radius"), QStringLiteral("24 px"), 23.7, 2, 64);
    QAccessibleInterface& iface = accessible(slider);
    EXPECT_EQ(iface.role(), QAccessible::Slider);
    EXPECT_EQ(iface.text(QAccessible::Name), "Search radius");
    EXPECT_EQ(iface.text(QAccessible::Value), "24 px");
    EXPECT_TRUE(iface.state().focusable);

    QAccessibleValueInterface* value = iface.valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 23.7);  // continuous: not the rounded text
    EXPECT_EQ(value->minimumValue().toDouble(), 2.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 64.0);
    // A hundredth of the range: (64 - 2) / 100 = 0.62, compared with a tolerance for
    // floating-point rounding.
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.62);

    // A value set by the tool is a whole interaction, clamped into the range.
    std::vector<QString> events;
    // Both signals write to one list, so the comparison also checks their order: each set value
    // gives its change first, then its release.
    QObject::connect(&slider, &Slider::changed, [&](double p) { events.push_back(QString::number(p)); });
    QObject::connect(&slider, &Slider::released, [&] { events.push_back(QStringLiteral("released")); });
    value->setCurrentValue(40.5);
    value->setCurrentValue(1000);
    EXPECT_EQ(events, (std::vector<QString>{"40.5", "released", "64", "released"}));
}

TEST(Accessibility, ASwitchIsACheckBoxThatIsOnOrOffAndToggles) {
    Switch toggle;
    toggle.present(QStringLiteral("Seamless / wrap edges"), true);
    QAccessibleInterface& iface = accessible(toggle);
    EXPECT_EQ(iface.role(), QAccessible::CheckBox);
    EXPECT_EQ(iface.text(QAccessible::Name), "Seamless / wrap edges");
    EXPECT_TRUE(iface.state().checkable);
    EXPECT_TRUE(iface.state().checked);
    // The interface obtained earlier is read again without a new query, so it must report the
    // switch's present state rather than a copy.
    toggle.present(toggle.labelText(), false);
    EXPECT_FALSE(iface.state().checked);

    QSignalSpy toggles(&toggle, &Switch::toggled);
    ASSERT_NE(iface.actionInterface(), nullptr);
    ASSERT_TRUE(iface.actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface.actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(toggles.count(), 1);
    // The switch was off, so the signal's argument is the new state, true. The count asserted
    // above keeps these indexes valid.
    EXPECT_TRUE(toggles.at(0).at(0).toBool());
}

TEST(Accessibility, AMapTileIsARadioButtonSelectedWithItsKind) {
    // Nothing is presented yet, so the checks up to the next call cover a new tile's defaults.
    MapChip chip(MapKind::normal);
    QAccessibleInterface& iface = accessible(chip);
    EXPECT_EQ(iface.role(), QAccessible::RadioButton);
    EXPECT_EQ(iface.text(QAccessible::Name), "Normal");
    EXPECT_EQ(iface.text(QAccessible::Description), "Not generated");
    EXPECT_FALSE(iface.state().checked);
    EXPECT_FALSE(iface.state().selected);

    // The first argument drives checked and selected, the second the description.
    chip.present(true, true);
    EXPECT_TRUE(iface.state().checked);
    EXPECT_TRUE(iface.state().selected);
    EXPECT_EQ(iface.text(QAccessible::Description), "Ready");

    // Pressing asks the owner; it does not take the selection by itself.
    chip.present(false, true);
    QSignalSpy clicks(&chip, &MapChip::clicked);
    iface.actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
    // Means something only because the tile was presented as unselected just before the press.
    EXPECT_FALSE(iface.state().checked);
}

}  // namespace
}  // namespace corvane::test
