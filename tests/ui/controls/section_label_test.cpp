#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/map_chip.h"
#include "ui/controls/section_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <memory>

namespace corvane::test {
namespace {

TEST(SectionLabel, ShowsItsTextInCapitalsWithMoreRoomAboveThanBelow) {
    const std::unique_ptr<QLabel> label(sectionLabel(QStringLiteral("Output map")));
    EXPECT_EQ(label->text(), "OUTPUT MAP");
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    EXPECT_EQ(label->font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(label->font().letterSpacing(), 1.4, 1.0 / 64);  // Qt keeps 1/64 px
    EXPECT_GT(label->contentsMargins().top(), label->contentsMargins().bottom());
}

// The open list takes the dark fill of an unselected map tile.
TEST(DropdownDecoration, TheOpenListHasTheUnselectedTileFill) {
    QComboBox combo;
    combo.addItems({QStringLiteral("Custom"), QStringLiteral("Soft"), QStringLiteral("Crisp")});
    dropdownDecoration(combo);
    combo.setFixedWidth(240);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));

    QWidget& popup = *list->window();
    const QImage image = rendered(popup);
    // Beside the text of an entry that is neither current nor under the pointer.
    const QRect entry = list->visualRect(combo.model()->index(2, 0));
    const QPoint beside = list->viewport()->mapTo(&popup, QPoint(list->viewport()->width() - 16, entry.center().y()));
    EXPECT_EQ(image.pixel(beside), mapChipColours(false, false).fill);
    keepOnFailure(image, QStringLiteral("dropdown-list"));
    combo.hidePopup();
}

}  // namespace
}  // namespace corvane::test
