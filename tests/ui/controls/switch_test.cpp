/*
 * Drives one shown switch row with real mouse and key events and checks what it reports and
 * paints. The fixture presents the row as off before each test; the tests then send input, count
 * the toggled signals with a spy, or count accent pixels in a grab of the widget.
 */
#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/switch.h"
#include "ui/theme/theme.h"

#include <QSignalSpy>
#include <QTest>

namespace corvane::test {
namespace {

class SwitchTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixed width of 280 puts switchArea() at x 230 to 279, well clear of the label clicks
        // at x 10.
        toggle.setFixedSize(280, toggle.sizeHint().height());
        toggle.present(QStringLiteral("Seamless / wrap edges"), false);
        toggle.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    }

    /// The switch itself stands at the right end of the row.
    QRect switchArea() const { return QRect(toggle.width() - 50, 0, 50, toggle.height()); }

    Switch toggle;
};

// The label and the switch are one target. The owner's present() has the
// last word, and showing its state is never reported as a toggle.
TEST_F(SwitchTest, AClickAnywhereOnTheRowTogglesAndTheOwnerHasTheLastWord) {
    for (const QPoint at : {QPoint(10, toggle.height() / 2), switchArea().center()}) {
        for (bool value : {false, true}) {
            SCOPED_TRACE(testing::Message() << (value ? "on" : "off") << " at x " << at.x());
            toggle.present(toggle.labelText(), value);
            // Created after present(), so it counts only the click and whatever the second
            // present() below might emit.
            QSignalSpy spy(&toggle, &Switch::toggled);
            QTest::mouseClick(&toggle, Qt::LeftButton, {}, at);
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toBool(), !value);
            toggle.present(toggle.labelText(), value);  // an owner that keeps the old state
            EXPECT_EQ(toggle.value(), value);
            EXPECT_EQ(spy.count(), 1);
        }
    }
}

TEST_F(SwitchTest, LettingGoOutsideTheRowCancels) {
    QSignalSpy spy(&toggle, &Switch::toggled);
    QTest::mousePress(&toggle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, QPoint(10, toggle.height() + 30));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SwitchTest, SpaceAndReturnToggle) {
    toggle.present(toggle.labelText(), true);
    toggle.setFocus();
    QSignalSpy spy(&toggle, &Switch::toggled);
    QTest::keyClick(&toggle, Qt::Key_Space);
    // No present() comes between the keys, so the switch must flip its own value: from on, Space
    // reports false and Return then reports true.
    QTest::keyClick(&toggle, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
}

TEST_F(SwitchTest, OnlyTheOnStateShowsTheAmberThumb) {
    QImage image = rendered(toggle);
    EXPECT_EQ(countPixels(image, switchArea(), theme::accent), 0);
    keepOnFailure(image, QStringLiteral("switch-off"));

    toggle.present(toggle.labelText(), true);
    image = rendered(toggle);
    // Only exact matches count, so blended edge pixels add nothing; more than 50 needs a filled
    // patch of the colour.
    EXPECT_GT(countPixels(image, switchArea(), theme::accent), 50);
    keepOnFailure(image, QStringLiteral("switch-on"));
}

}  // namespace
}  // namespace corvane::test
