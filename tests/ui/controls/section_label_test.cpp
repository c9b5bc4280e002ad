#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/map_chip.h"
#include "ui/controls/section_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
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

// A menu's switches are on with a tick and off with nothing: an entry that
// is off looks like one that cannot be switched, never like an empty box.
TEST(MenuChecks, AnEntryThatIsOffShowsNoMarkAndOneThatIsOnATick) {
    QMenu menu;
    menu.addAction(QStringLiteral("Fit"));  // the first and last rows touch the frame
    QAction* off = menu.addAction(QStringLiteral("Fit"));
    off->setCheckable(true);
    QAction* plain = menu.addAction(QStringLiteral("Fit"));
    QAction* on = menu.addAction(QStringLiteral("Fit"));
    on->setCheckable(true);
    on->setChecked(true);
    menu.addAction(QStringLiteral("Fit"));
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage image = rendered(menu);
    const auto mark = [&](QAction* action) {
        const QRect row = menu.actionGeometry(action);
        return image.copy(QRect(row.left(), row.top(), 28, row.height()));
    };
    EXPECT_EQ(mark(off), mark(plain));
    EXPECT_NE(mark(on), mark(plain));
}

}  // namespace
}  // namespace corvane::test
