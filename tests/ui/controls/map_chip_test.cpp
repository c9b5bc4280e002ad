#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/map_chip.h"

#include <QSignalSpy>
#include <QTest>

namespace corvane::test {
namespace {

struct ChipState {
    const char* name;
    bool selected;
    bool ready;
    MapChipColours colours;
    const char* status;
};

// Selection decides fill, border and title; readiness alone decides the status line.
const ChipState kChipStates[] = {
    {"selected, ready", true, true, {0xFF3A4C63, 0xFF7CAAFF, 0xFFE9EEF5, 0xFF71E0C4}, "Ready"},
    {"selected, not generated", true, false, {0xFF3A4C63, 0xFF7CAAFF, 0xFFE9EEF5, 0xFF626D7B}, "Not generated"},
    {"unselected, ready", false, true, {0xFF232B37, 0xFF2C3542, 0xFFB9C2CE, 0xFF71E0C4}, "Ready"},
    {"unselected, not generated", false, false, {0xFF232B37, 0xFF2C3542, 0xFFB9C2CE, 0xFF626D7B}, "Not generated"},
};

TEST(MapChip, ShowsItsStateInTextAndColour) {
    // Not shown: a grab of a hidden tile has no hover highlight from wherever the pointer is.
    MapChip chip(MapKind::roughness);
    chip.setFixedSize(108, 90);
    EXPECT_EQ(chip.titleText(), "Rough");

    for (const ChipState& state : kChipStates) {
        SCOPED_TRACE(state.name);
        chip.present(state.selected, state.ready);
        EXPECT_EQ(mapChipColours(state.selected, state.ready), state.colours);
        EXPECT_EQ(chip.statusText(), state.status);

        // The painted tile: fill beside the (left-aligned) text, border along the top edge.
        const QImage image = rendered(chip);
        EXPECT_EQ(image.pixel(chip.width() - 6, chip.height() / 2), state.colours.fill);
        EXPECT_EQ(image.pixel(chip.width() / 2, 0), state.colours.border);
        keepOnFailure(image, QStringLiteral("chip"));
    }
}

TEST(MapChip, IsOnePointSixTimesAsWideAsHigh) {
    const MapChip chip(MapKind::ao);
    EXPECT_TRUE(chip.hasHeightForWidth());
    EXPECT_EQ(chip.heightForWidth(120), 75);
    EXPECT_EQ(chip.heightForWidth(88), 55);
    EXPECT_EQ(chip.heightForWidth(89), 56);  // 55.63 rounds to the nearest
}

TEST(MapChip, AClickTapsAndLettingGoOutsideCancels) {
    MapChip chip(MapKind::normal);
    chip.setFixedSize(108, 90);
    chip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chip));
    QSignalSpy spy(&chip, &MapChip::clicked);

    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(spy.count(), 1);

    QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(spy.count(), 1);
    // A tap never changes the tile: the owner presents the new selection, and Space or Return asks again.
    EXPECT_FALSE(chip.isSelected());
    chip.setFocus();
    QTest::keyClick(&chip, Qt::Key_Space);
    QTest::keyClick(&chip, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(chip.isSelected());
}

}  // namespace
}  // namespace corvane::test
