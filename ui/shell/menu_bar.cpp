/*
 * Fills the window's menu bar from the page's shared actions and adds entries for recent files,
 * quitting and the live preview. The menus hold the same QAction objects as the page, so texts,
 * shortcuts and enabled states follow without work here. Recent files and settings are optional:
 * without them the recent list and the export options are left out, and the switches last for the
 * session only. The handlers keep references to the page, its state, the list and the settings, so
 * these must stay alive as long as the menus can fire.
 */
#include "ui/shell/menu_bar.h"

#include "ui/dialogs/export_options_dialog.h"
#include "ui/dialogs/help_menu.h"
#include "ui/shell/page_actions.h"
#include "ui/shell/recent_files.h"
#include "studio/studio_page_state.h"
#include "ui/shell/studio_page.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace corvane {

namespace {

// File ▸ Open Recent: the files, most recent first, then "Clear menu". Made
// anew when the list changes and each time it opens, so the entries follow
// the rule of "Open texture…": no new source while a bake runs.
void addRecentMenu(QMenu& file, StudioPage& page, RecentFiles& recent) {
    QMenu* menu = file.addMenu(QStringLiteral("Open &Recent"));
    menu->setToolTipsVisible(true);
    const auto refill = [menu, &page, &recent] {
        menu->clear();
        const QStringList paths = recent.paths();
        // Borrows the enabled state of the open action, which PageActions::rebuild() turns off
        // while the state is busy, so the rule is held in one place.
        const bool canLoad = page.actions().openTexture->isEnabled();
        for (const QString& path : paths) {
            QString text = recentEntryText(path);
            // A single & in a menu text marks a shortcut letter, so "a&b.png" is doubled to
            // "a&&b.png" to show as written.
            QAction* entry = menu->addAction(text.replace(u'&', QStringLiteral("&&")));
            entry->setToolTip(QDir::toNativeSeparators(path));  // the whole path, which the entry may cut
            entry->setEnabled(canLoad);
            // The path is captured by value, as the list it comes from is gone when the entry is
            // clicked.
            QObject::connect(entry, &QAction::triggered, &page, [&page, path] { page.state().loadFile(path); });
        }
        menu->addSeparator();
        QAction* clear = menu->addAction(QStringLiteral("Clear menu"), &recent, &RecentFiles::clear);
        clear->setEnabled(!paths.isEmpty());
        menu->menuAction()->setEnabled(!paths.isEmpty());
    };
    // An empty list disables the submenu, which then can't open, so aboutToShow alone could never
    // enable it again; this signal does, once a file is listed.
    QObject::connect(&recent, &RecentFiles::changed, menu, refill);
    QObject::connect(menu, &QMenu::aboutToShow, menu, refill);
    refill();
}

void addFileMenu(QMenuBar& bar, QMainWindow& window, StudioPage& page, RecentFiles* recent, QSettings* settings) {
    PageActions& actions = page.actions();
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->addAction(actions.openTexture);
    if (recent) addRecentMenu(*file, page, *recent);
    file->addSeparator();
    file->addAction(actions.openSettings);
    file->addAction(actions.saveSettings);
    file->addSeparator();
    file->addAction(actions.exportMap);
    file->addAction(actions.exportAll);
    if (settings) addExportOptions(*file, window, page.state(), *settings);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit"), &window, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    // On macOS the role moves the entry to the application menu.
    quit->setMenuRole(QAction::QuitRole);
}

void addEditMenu(QMenuBar& bar, PageActions& actions) {
    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));
    edit->addAction(actions.undo);
    edit->addAction(actions.redo);
    edit->addSeparator();
    edit->addAction(actions.copyCommandLine);
    edit->addAction(actions.paste);
}

const QString kLivePreviewKey = QStringLiteral("view/livePreviewWhileDragging");

// A switch the user sets once and keeps: the maps follow a dragged slider
// at once, or (off) only after the release, as the exact bake brings them.
void addLivePreviewSwitch(QMenu& view, StudioPageState& state, QSettings* settings) {
    const QString& key = kLivePreviewKey;
    QAction* live = view.addAction(QStringLiteral("Live preview while dragging"));
    live->setCheckable(true);
    live->setChecked(settings ? settings->value(key, true).toBool() : true);
    // Hands the restored value over directly: the toggled handler is connected only below, so
    // setChecked() above neither reaches the state nor writes the setting back.
    state.setLivePreview(live->isChecked());
    QObject::connect(live, &QAction::toggled, &state, [&state, settings](bool on) {
        state.setLivePreview(on);
        if (!settings) return;
        settings->setValue(key, on);
        // Writes the choice out at once instead of leaving it to a later automatic save.
        settings->sync();
    });
}

void addViewMenu(QMenuBar& bar, PageActions& actions, StudioPageState& state, QSettings* settings) {
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->addAction(actions.showSource);
    for (QAction* kind : actions.showKind) view->addAction(kind);
    view->addAction(actions.litPreview);
    view->addAction(actions.view3d);
    view->addSeparator();
    view->addAction(actions.fit);
    view->addAction(actions.actualPixels);
    view->addAction(actions.tile);
    view->addAction(actions.splitView);
    view->addAction(actions.mapBeside3D);
    view->addSeparator();
    addLivePreviewSwitch(*view, state, settings);
}

const QString kBakeOnOpenKey = QStringLiteral("map/bakeOnOpen");

void addMapMenu(QMenuBar& bar, PageActions& actions, QSettings* settings) {
    QMenu* map = bar.addMenu(QStringLiteral("&Map"));
    map->addAction(actions.generate);
    map->addAction(actions.generateAll);
    map->addSeparator();
    map->addAction(actions.bakeOnOpen);
    // Without settings the switch still works through the handler in PageActions, but it starts
    // off and is forgotten at exit.
    if (!settings) return;
    // Set before the page's first load is adopted, so a texture named at start is baked too.
    actions.bakeOnOpen->setChecked(settings->value(kBakeOnOpenKey, false).toBool());
    // Connected after the restore, so reading the value doesn't write it again. PageActions
    // connected its own handler earlier, and that one passes a restored "on" to the state.
    QObject::connect(actions.bakeOnOpen, &QAction::toggled, actions.bakeOnOpen, [settings](bool on) {
        settings->setValue(kBakeOnOpenKey, on);
        settings->sync();
    });
}

}  // namespace

void buildMenuBar(QMainWindow& window, StudioPage& page, RecentFiles* recent, QSettings* settings) {
    QMenuBar& bar = *window.menuBar();
    PageActions& actions = page.actions();
    addFileMenu(bar, window, page, recent, settings);
    addEditMenu(bar, actions);
    addViewMenu(bar, actions, page.state(), settings);
    addMapMenu(bar, actions, settings);
    addHelpMenu(bar, window);
}

}  // namespace corvane
