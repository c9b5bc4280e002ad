/*
 * Sets the application's identity and theme, then fills the host's window with the studio page and
 * its menu bar. The order matters: the recent files list needs the page's state, and the menu bar
 * needs both the page and that list.
 */
#include "ui/shell/corvane_app.h"

#include "studio/studio_page_state.h"
#include "ui/shell/menu_bar.h"
#include "ui/shell/recent_files.h"
#include "ui/stage/lit/lit_shader.h"
#include "ui/shell/studio_page.h"
#include "ui/theme/theme.h"
#include "product/product_info.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QSettings>

namespace corvane {

const char* CorvaneApp::title() { return product::kName; }

CorvaneApp::CorvaneApp(QMainWindow& window, std::shared_ptr<DialogService> dialogs, std::shared_ptr<QSettings> settings,
                       const QStringList& startFiles)
    : settings_(std::move(settings)) {
    QApplication::setApplicationName(QString::fromUtf8(title()));
    QApplication::setApplicationDisplayName(QString::fromUtf8(title()));
    QApplication::setApplicationVersion(QString::fromUtf8(product::kVersion));
    // The logo is the window's and the task bar's icon; the desktop file name
    // lets Wayland desktops match the window to its installed entry.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/favicon.svg")));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(product::kDesktopId));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::applyTheme(*app);
    window.setWindowTitle(QString::fromUtf8(title()));
    StudioServices services = defaultStudioServices(std::move(dialogs));
    // The shader loader has to be set before services is moved into the page.
    services.shaders = std::make_shared<stage::OffscreenShaderLoader>();
    page_ = new StudioPage(std::move(services), &window, startFiles);
    // The window takes ownership of its central widget, so page_ is only a borrowed pointer and is
    // valid no longer than the window keeps the page.
    window.setCentralWidget(page_);
    // The settings are dereferenced here, so the host must not pass null.
    recent_ = new RecentFiles(*settings_, page_->state(), page_);
    buildMenuBar(window, *page_, recent_, settings_.get());
}

CorvaneApp::~CorvaneApp() = default;

}  // namespace corvane
