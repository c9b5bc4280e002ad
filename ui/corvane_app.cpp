#include "ui/corvane_app.h"

#include "studio/studio_page_state.h"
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
    page_ = new StudioPage(defaultStudioServices(std::move(dialogs)), &window);
    window.setCentralWidget(page_);
}

CorvaneApp::~CorvaneApp() = default;

void CorvaneApp::openTexture() {
    if (canOpenTexture()) page_->state().pickFile();
}

void CorvaneApp::exportMap() { page_->state().exportMap(); }

void CorvaneApp::exportAll() { page_->state().exportAll(); }

// The menu follows the panel's rules: no new source while a bake runs, and
// export only what exists.
bool CorvaneApp::canOpenTexture() const { return !page_->state().busy(); }

bool CorvaneApp::canExportMap() const { return page_->state().hasResult(page_->state().kind()); }

bool CorvaneApp::canExportAll() const { return page_->state().hasAnyMapPixels(); }

}  // namespace corvane
