// The Help menu: the About box names the version CMake gave and the licences
// of what the program bundles; the shortcuts list shows every key the window
// answers, read from its actions.

#include "tests/ui/app/page_fixture.h"

#include "ui/dialogs/help_menu.h"
#include "ui/shell/menu_bar.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace corvane::test {
namespace {

// Drives the built menu bar over the fixture's window: helpEntry finds an action by its exact
// text, and triggering it opens a dialog that is then looked up among the window's children. What
// the dialogs say is compared with values fixed when the test is compiled or with the window's own
// actions, so a new version or a new shortcut needs no edit here. Each test also grabs its dialog
// to a picture in the artifacts folder while it is still open.
class HelpMenu : public PageTest {
protected:
    void SetUp() override { buildMenuBar(window, page()); }

    QAction* helpEntry(const QString& text) {
        const QList<QAction*> tops = window.menuBar()->actions();
        // The emptiness check has to come first, because back() needs at least one element. The
        // comparison keeps the mnemonic ampersand; a bar ending in some other menu answers
        // nullptr, which the callers' ASSERT_NE turns into a failure.
        if (tops.isEmpty() || tops.back()->text() != QStringLiteral("&Help")) return nullptr;  // Help comes last
        for (QAction* action : tops.back()->menu()->actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }
};

TEST_F(HelpMenu, AboutNamesTheVersionAndTheLicences) {
    QAction* about = helpEntry(QStringLiteral("About Corvane"));
    ASSERT_NE(about, nullptr);
    QDir().mkpath(QStringLiteral(CORVANE_TEST_ARTIFACTS));
    about->trigger();
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "About Corvane");
    const QString text = box->text();
    // Adjacent literals are joined by the compiler, so the two version numbers come from the build
    // and not from this list.
    for (const char* expected : {"Corvane " CORVANE_VERSION, "Apache License 2.0", "Inter", "SIL Open Font License 1.1",
                                 "stb_image", "Qt " QT_VERSION_STR,
                                 "GNU Lesser General Public License version 3"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in: " << text.toStdString();
    }
    // The font's licence travels with the program, in full.
    EXPECT_TRUE(box->detailedText().contains("License: OFL-1.1") && box->detailedText().contains("Font Software")) << box->detailedText().left(200).toStdString();
    box->grab().save(QStringLiteral(CORVANE_TEST_ARTIFACTS "/about.png"));
    box->close();
    spinUntil([&] { return window.findChild<QMessageBox*>() == nullptr; });
    EXPECT_NE(helpEntry(QStringLiteral("About Qt")), nullptr);
}

TEST_F(HelpMenu, ShortcutsListEveryKeyTheWindowAnswers) {
    // A key outside the menus still shows.
    auto* extra = new QAction(QStringLiteral("Fit to window"), &window);
    extra->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    // Having the window as parent is enough for findChildren to meet the action below; adding it
    // to the window as well is what makes its shortcut live there without a menu.
    window.addAction(extra);

    const QList<ShortcutRow> rows = shortcutRows(window);
    const auto listed = [&](const QAction& action) {
        QString text = action.text();
        // A label such as "Open &Recent" has to match the row "Open Recent", so the mnemonic mark
        // goes before comparing. Keys are compared in the platform's own spelling, the form the
        // rows hold.
        text.remove(u'&');
        const QString keys = action.shortcut().toString(QKeySequence::NativeText);
        return std::any_of(rows.begin(), rows.end(), [&](const ShortcutRow& row) { return row.command == text && row.keys == keys; });
    };
    int withKeys = 0;
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (action->shortcut().isEmpty()) continue;
        ++withKeys;
        EXPECT_TRUE(listed(*action)) << action->text().toStdString() << " is missing";
    }
    // The loop showed that each action with a shortcut has a row; equal counts then rule out extra
    // rows, so both checks are needed to prove the list exact.
    EXPECT_EQ(rows.size(), withKeys) << "a command is listed twice";
    EXPECT_EQ(rows.front().group, "File");
    EXPECT_EQ(rows.back().group, "Window");
    EXPECT_EQ(rows.back().command, "Fit to window");

    QAction* entry = helpEntry(QStringLiteral("Keyboard shortcuts"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(QKeySequence::HelpContents));
    entry->trigger();
    auto* table = window.findChild<QLabel*>(QStringLiteral("shortcutTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(table->text().contains("Generate all maps")) << table->text().toStdString();
    EXPECT_TRUE(table->text().contains(QKeySequence(QStringLiteral("Ctrl+Shift+G")).toString(QKeySequence::NativeText)));
    QWidget& dialog = *table->window();
    // The scroll bar's position is read and the dialog grabbed only after it is exposed, when its
    // layout has settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // No text runs up to the scroll bar: the strip just left of it is bare.
    const QScrollBar* bar = dialog.findChild<QScrollArea*>()->verticalScrollBar();
    const QImage shot = dialog.grab().toImage();
    const QRect barRect(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
    int textPixels = 0;
    for (int y = barRect.top(); y <= barRect.bottom(); ++y) {
        // Counts bright pixels in the 8 columns before the bar, over its whole height: with the
        // bar at x = 400, columns 392 to 399. The threshold takes text to be lighter than its
        // background, so a light theme would need the comparison turned round.
        for (int x = barRect.left() - 8; x < barRect.left(); ++x) textPixels += qGray(shot.pixel(x, y)) > 128;
    }
    EXPECT_EQ(textPixels, 0);
    shot.save(QStringLiteral(CORVANE_TEST_ARTIFACTS "/keyboard-shortcuts.png"));
}

}  // namespace
}  // namespace corvane::test
