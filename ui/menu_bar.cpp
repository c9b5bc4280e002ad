/*
 * Fills the window's menu bar from the actions the page already holds. The menus add those same
 * QAction objects, so shortcuts, enabled state and handlers stay shared with the page; only Quit
 * is created here.
 */
#include "ui/menu_bar.h"

#include "ui/help_menu.h"
#include "ui/page_actions.h"
#include "ui/studio_page.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace corvane {

namespace {

void addFileMenu(QMenuBar& bar, QMainWindow& window, PageActions& actions) {
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->addAction(actions.openTexture);
    file->addSeparator();
    file->addAction(actions.exportMap);
    file->addAction(actions.exportAll);
    file->addSeparator();
    // Closes the window rather than ending the application, so a close event handler can still
    // refuse; the role lets macOS move the entry to the application menu.
    QAction* quit = file->addAction(QStringLiteral("Quit"), &window, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
}

void addViewMenu(QMenuBar& bar, PageActions& actions) {
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->addAction(actions.showSource);
    for (QAction* kind : actions.showKind) view->addAction(kind);
    view->addAction(actions.litPreview);
    view->addSeparator();
    view->addAction(actions.fit);
    view->addAction(actions.actualPixels);
    view->addAction(actions.tile);
}

void addMapMenu(QMenuBar& bar, PageActions& actions) {
    QMenu* map = bar.addMenu(QStringLiteral("&Map"));
    map->addAction(actions.generate);
    map->addAction(actions.generateAll);
}

}  // namespace

// Call once per window: menus are appended in call order, and a second call would add them again.
void buildMenuBar(QMainWindow& window, StudioPage& page) {
    QMenuBar& bar = *window.menuBar();
    PageActions& actions = page.actions();
    addFileMenu(bar, window, actions);
    addViewMenu(bar, actions);
    addMapMenu(bar, actions);
    addHelpMenu(bar, window);
}

}  // namespace corvane
