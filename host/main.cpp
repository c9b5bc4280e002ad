// Corvane: opens the main window and starts the application library in it.

#include "host/display_check.h"
#include "host/file_dialogs.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"
#include "product/product_info.h"
#include "studio/studio_page_state.h"
#include "ui/shell/corvane_app.h"
#include "ui/shell/studio_page.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPixmap>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QSize kWindowSize(1280, 800);
constexpr QSize kMinimumSize(1024, 680);

// For the end-to-end test: report the window's geometry once shown, and close
// it as a user would after a delay, reporting the source and status it ends with.
void honourTestRequests(QMainWindow& window, corvane::CorvaneApp& app) {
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
    if (!ok) return;
    QTimer::singleShot(closeAfter, &window, [&window, &app] {
        if (qEnvironmentVariableIsSet("CORVANE_REPORT_WINDOW")) {
            const corvane::StudioPageState& state = app.page().state();
            std::printf("source %s | status %s\n", state.sourceName().toUtf8().constData(), state.status().toUtf8().constData());
            std::fflush(stdout);
        }
        window.close();
    });
}

// An unset XDG_RUNTIME_DIR is common outside a desktop session (ssh, a
// container, a virtual display) and Qt then uses a private folder of its
// own, which serves: its warning about it is left out of the terminal.
QtMessageHandler qtHandler = nullptr;
void quietRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    qtHandler(type, context, text);
}

// The command line is read before any display is needed, so --help,
// --version and a mistyped option answer on a machine without one. Returns
// the files to open, as absolute paths.
QStringList readCommandLine(int argc, char** argv) {
    // Help and errors name the program as a user types it, not the path it was started by.
    std::vector<char*> named(argv, argv + argc);
    std::string program = argc > 0 ? std::string(argv[0]) : std::string("corvane");
    program = program.substr(program.find_last_of('/') + 1);
    if (!named.empty()) named[0] = program.data();
    int namedCount = argc;
    const QCoreApplication reader(namedCount, named.data());
    QCoreApplication::setApplicationVersion(QString::fromUtf8(corvane::product::kVersion));
    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("Bakes material maps from one texture image."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(QStringLiteral("file"), QStringLiteral("An image to open instead of the first example."),
                                    QStringLiteral("[file]"));
    // A mistake is one line that points to the help, as corvane-bake's are.
    if (!arguments.parse(QCoreApplication::arguments())) {
        QString reason = arguments.errorText();
        if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        if (!reason.isEmpty()) reason[0] = reason[0].toLower();
        std::fprintf(stderr, "corvane: %s; see corvane --help\n", qPrintable(reason));
        std::exit(1);
    }
    if (arguments.isSet(QStringLiteral("help"))) arguments.showHelp(0);
    if (arguments.isSet(QStringLiteral("version"))) arguments.showVersion();
    QStringList startFiles;
    for (const QString& file : arguments.positionalArguments()) {
        // A launcher may hand over a file URL instead of a path.
        const QString path = file.startsWith(QLatin1String("file:")) ? QUrl(file).toLocalFile() : file;
        if (!path.isEmpty()) startFiles << QFileInfo(path).absoluteFilePath();
    }
    return startFiles;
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
    // Every GL view's context shares with the one the 3D view's shaders are built in at the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    qtHandler = qInstallMessageHandler(quietRuntimeDirWarning);
    // The pipeline's threads follow the CPUs this process may use (mask and quota).
    corvane::setUsableCpus(corvane::usableCpuCount());
    const QStringList startFiles = readCommandLine(argc, argv);

    corvane::DisplayFailureReport displayFailure;
    QApplication application(argc, argv);
    displayFailure.reached();
    QApplication::setQuitOnLastWindowClosed(true);

    // What the window remembers between runs: the recent files and the dialogs' folders.
    auto settings = std::make_shared<QSettings>(QStringLiteral("Corvane"), QStringLiteral("Corvane"));

    QMainWindow window;
    window.resize(kWindowSize);
    window.setMinimumSize(kMinimumSize);
    auto dialogs = std::make_shared<corvane::FileDialogs>(&window, settings);
    corvane::CorvaneApp app(window, dialogs, settings, startFiles);
    window.show();
    honourTestRequests(window, app);
    return QApplication::exec();
}
