/*
 * Names the application, applies the theme, then builds the studio page and the menu bar into the
 * window it is given, the page first because the menu bar is built on it.
 */
#include "ui/corvane_app.h"

#include "studio/studio_page_state.h"
#include "ui/menu_bar.h"
#include "ui/studio_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QMainWindow>

namespace corvane {

const char* CorvaneApp::title() { return "Corvane"; }

CorvaneApp::CorvaneApp(QMainWindow& window, std::shared_ptr<DialogService> dialogs) {
    QApplication::setApplicationName(QString::fromUtf8(title()));
    QApplication::setApplicationDisplayName(QString::fromUtf8(title()));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::applyTheme(*app);
    window.setWindowTitle(QString::fromUtf8(title()));
    // The window owns the page and deletes it with its other children.
    page_ = new StudioPage(defaultStudioServices(std::move(dialogs)), &window);
    window.setCentralWidget(page_);
    buildMenuBar(window, *page_);
}

CorvaneApp::~CorvaneApp() = default;

}  // namespace corvane
