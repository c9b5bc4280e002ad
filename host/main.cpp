// Corvane: opens the main window and starts the application library in it.

#include "host/display_check.h"
#include "host/file_dialogs.h"
#include "ui/corvane_app.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSurfaceFormat>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr QSize kWindowSize(1280, 800);
constexpr QSize kMinimumSize(1024, 680);

// For the end-to-end test: report the window's geometry once shown, and close
// it as a user would after a delay.
void honourTestRequests(QMainWindow& window) {
    if (qEnvironmentVariableIsSet("CORVANE_REPORT_WINDOW")) {
        QTimer::singleShot(300, &window, [&window] {
            std::printf("window %dx%d minimum %dx%d title %s\n", window.width(), window.height(), window.minimumWidth(),
                        window.minimumHeight(), window.windowTitle().toUtf8().constData());
            // What the task bar gets: the window's icon and the desktop entry it belongs to.
            const QPixmap icon = window.windowIcon().pixmap(48, 48);
            std::printf("icon %dx%d desktop %s\n", icon.width(), icon.height(),
                        QGuiApplication::desktopFileName().toUtf8().constData());
            std::fflush(stdout);
        });
    }
    bool ok = false;
    const int closeAfter = qEnvironmentVariableIntValue("CORVANE_CLOSE_AFTER_MS", &ok);
    if (ok) QTimer::singleShot(closeAfter, &window, &QWidget::close);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-display") == 0) return corvane::checkDisplay(argc, argv);

    // A core profile, requested before the application exists, so the lit
    // preview's shader runs the same on Mesa and on macOS.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);

    corvane::DisplayFailureReport displayFailure;
    QApplication application(argc, argv);
    displayFailure.reached();
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.resize(kWindowSize);
    window.setMinimumSize(kMinimumSize);
    auto dialogs = std::make_shared<corvane::FileDialogs>(&window);
    corvane::CorvaneApp app(window, dialogs);
    window.show();
    honourTestRequests(window);
    return QApplication::exec();
}
