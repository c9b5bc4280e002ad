// The menu bar and the keyboard: every command listed with its shortcut,
// each shortcut running its command under the panel's rules, and the
// panel's buttons naming their shortcuts.

#include "tests/ui/app/page_fixture.h"

#include "ui/shell/menu_bar.h"
#include "ui/shell/page_actions.h"
#include "ui/panel/settings_panel.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_tab.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace corvane::test {
namespace {

// Puts the menu bar on the fixture's window before each test. Commands are looked up by the text a
// user reads, so a renamed menu or entry comes back as a null action.
class Menus : public PageTest {
protected:
    void SetUp() override {
        // Evaluating page() creates the page and shows the window, so there is a visible window to
        // activate by the next statement.
        buildMenuBar(window, page());
        // Shortcuts answer in the active window only.
        window.activateWindow();
        // A fatal failure during SetUp makes GoogleTest skip the test body, so no keys are sent to
        // a window that cannot answer them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        waitForFirstSource();
    }

    // Titles are compared without their mnemonic mark, so "&File" is found as "File". text()
    // returns a copy, so removing the mark leaves the menu itself unchanged.
    QMenu* menu(const QString& title) {
        for (QAction* entry : window.menuBar()->actions()) {
            if (entry->menu() && entry->text().remove(u'&') == title) return entry->menu();
        }
        return nullptr;
    }

    /// The entry of `title`'s menu whose text is `text`.
    QAction* entry(const QString& title, const QString& text) {
        QMenu* found = menu(title);
        // A missing menu and a missing entry both end in null, so callers have one pointer to
        // check.
        if (!found) return nullptr;
        for (QAction* action : found->actions()) {
            // Unlike the menu titles, entry texts are compared exactly as they stand, an '&'
            // included.
            if (action->text() == text) return action;
        }
        return nullptr;
    }

    void press(const QKeySequence& keys) {
        QTest::keySequence(&window, keys);
        spin(10);
    }
};

TEST_F(Menus, ListEveryCommandWithItsShortcut) {
    struct Row {
        const char* menu;
        const char* text;
        QKeySequence keys;
    };
    // An empty QKeySequence() states that the command has no shortcut. Open, Save and Quit use
    // Qt's standard keys, which depend on the platform. The first Map row names ambient occlusion
    // because that kind is selected at the start.
    const Row rows[] = {
        {"File", "Open texture…", QKeySequence::Open},
        {"File", "Open settings…", QKeySequence()},
        {"File", "Save settings…", QKeySequence()},
        {"File", "Export…", QKeySequence::Save},
        {"File", "Export all maps…", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"File", "Quit", QKeySequence::Quit},
        {"Edit", "Undo", QKeySequence(QStringLiteral("Ctrl+Z"))},
        {"Edit", "Redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
        {"Edit", "Copy command line", QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {"View", "Source", QKeySequence(QStringLiteral("S"))},
        {"View", "Ambient occlusion", QKeySequence(QStringLiteral("1"))},
        {"View", "Height map", QKeySequence(QStringLiteral("2"))},
        {"View", "Normal map", QKeySequence(QStringLiteral("3"))},
        {"View", "Bump map", QKeySequence(QStringLiteral("4"))},
        {"View", "Roughness", QKeySequence(QStringLiteral("5"))},
        {"View", "Cavity / AO", QKeySequence(QStringLiteral("6"))},
        {"View", "Lit preview", QKeySequence(QStringLiteral("L"))},
        {"View", "3D view", QKeySequence(QStringLiteral("D"))},
        {"View", "Fit", QKeySequence(QStringLiteral("Ctrl+0"))},
        {"View", "Actual pixels", QKeySequence(QStringLiteral("Ctrl+1"))},
        {"View", "Tile 3 × 3", QKeySequence(QStringLiteral("T"))},
        {"Map", "Generate Ambient occlusion", QKeySequence(QStringLiteral("Ctrl+G"))},
        {"Map", "Generate all maps", QKeySequence(QStringLiteral("Ctrl+Shift+G"))},
        {"Map", "Bake all maps on open", QKeySequence()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.menu) + " ▸ " + row.text);
        const QAction* action = entry(QString::fromUtf8(row.menu), QString::fromUtf8(row.text));
        // Stops the test here, because the next line dereferences the action.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), row.keys);
    }
    // No two commands share a key.
    QList<QKeySequence> keys;
    for (QAction* top : window.menuBar()->actions()) {
        for (QAction* action : top->menu()->actions()) {
            // Entries without a shortcut are passed over; otherwise "Open settings…" and "Save
            // settings…", which both have none, would count as a clash.
            if (action->shortcut().isEmpty()) continue;
            EXPECT_FALSE(keys.contains(action->shortcut())) << action->shortcut().toString().toStdString();
            keys << action->shortcut();
        }
    }
}

// One continuous session: the normal map selected by the first key is the one baked, viewed and
// finally exported, so the steps depend on their order.
TEST_F(Menus, ShortcutsRunTheirCommandsUnderThePanelsRules) {
    press(QKeySequence(QStringLiteral("3")));
    EXPECT_EQ(state().kind(), MapKind::normal);
    EXPECT_EQ(state().view(), StageView::source);  // not baked: the view stays
    // The entry's text follows the selected kind: it was "Generate Ambient occlusion" before the
    // key 3.
    ASSERT_NE(entry("Map", "Generate Normal map"), nullptr);

    press(QKeySequence(QStringLiteral("Ctrl+G")));
    // Waits for the result and for the end of the bake, since the view keys below need a finished
    // map.
    ASSERT_TRUE(spinUntil([&] { return state().hasResult(MapKind::normal) && !state().busy(); }));
    EXPECT_EQ(state().view(), StageView::map);
    press(QKeySequence(QStringLiteral("L")));
    EXPECT_EQ(state().view(), StageView::lit);
    // The same key leads back: L goes from map to lit and from lit to map, and D does the same for
    // the 3D view.
    press(QKeySequence(QStringLiteral("L")));
    EXPECT_EQ(state().view(), StageView::map);
    press(QKeySequence(QStringLiteral("D")));
    EXPECT_EQ(state().view(), StageView::view3d);
    press(QKeySequence(QStringLiteral("D")));
    EXPECT_EQ(state().view(), StageView::map);
    press(QKeySequence(QStringLiteral("S")));
    EXPECT_EQ(state().view(), StageView::source);

    // While a bake runs, nothing that would start another or load a source answers.
    worker->holdJobs = true;
    press(QKeySequence(QStringLiteral("Ctrl+Shift+G")));
    // Without a running bake, the refused keys below would prove nothing.
    ASSERT_TRUE(state().busy());
    press(QKeySequence::Open);  // no dialog: the fixture fails on one it did not expect
    press(QKeySequence(QStringLiteral("Ctrl+G")));
    // One job comes from the finished Ctrl+G and one from the held Ctrl+Shift+G; a third would
    // mean that the second Ctrl+G had started a bake.
    EXPECT_EQ(worker->jobs.size(), 2u);
    worker->holdJobs = false;
    // Alternates between releasing work and running events until the state is idle, so the exports
    // below start after the bake.
    while (state().busy()) {
        worker->release();
        spin(5);
    }

    // The queued answer is used up when the folder dialog opens, so an empty queue proves that the
    // shortcut reached it, while cancelling ends the export there.
    dialogs->folderAnswers.push_back(ScriptedDialogs::cancelled());
    press(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_TRUE(dialogs->folderAnswers.empty()) << "Export all maps… asked for no folder";
    dialogs->saveAnswers.push_back(ScriptedDialogs::cancelled());
    press(QKeySequence::Save);
    EXPECT_EQ(dialogs->saveTitles, QStringList{"Export Normal map"});
}

TEST_F(Menus, ButtonsAndTilesNameTheirShortcuts) {
    SettingsPanel& panel = page().panel();
    // Writes the keys as the platform shows them, so the expected tooltips hold where modifiers
    // appear as symbols too.
    const auto native = [](const char* keys) { return QKeySequence(QString::fromUtf8(keys)).toString(QKeySequence::NativeText); };
    EXPECT_EQ(panel.generateAllButton().toolTip(), "Generate all maps (" + native("Ctrl+Shift+G") + ")");
    EXPECT_EQ(panel.exportAllButton().toolTip(), "Export all maps… (" + native("Ctrl+Shift+S") + ")");
    EXPECT_EQ(panel.generateButton().toolTip(), "Generate Ambient occlusion (" + native("Ctrl+G") + ")");
    state().selectKind(MapKind::cavity);
    // Selecting a kind is enough to renew the tooltip; no bake is needed.
    EXPECT_EQ(panel.generateButton().toolTip(), "Generate Cavity / AO (" + native("Ctrl+G") + ")");
    // Just the start is compared, because the standard key that follows differs between platforms.
    EXPECT_TRUE(panel.openButton().toolTip().startsWith("Open texture… ("));
    EXPECT_TRUE(panel.exportButton().toolTip().startsWith("Export Cavity / AO · PNG ("));
    EXPECT_EQ(page().stage().strip().thumb(MapKind::bump)->toolTip(), "Bump map (4)");
    EXPECT_EQ(page().stage().strip().litTab()->toolTip(), "Lit preview (L)");
}

}  // namespace
}  // namespace corvane::test
