// The window's peak memory from opening a source to Export all, as a user
// drives it: the real window and page, with only the folder dialog answered
// by the program. Prints VmHWM (the peak resident set) after each step.
//
//   tools/with-virtual-display build/bench/corvane_window_memory SOURCE [FOLDER [SHOTS]]
//
// With SHOTS, pictures of the window with each map and the lit view are saved there.
//
// Run under the shared heavy lock for 8192² sources.
#include "bench/window_bench.h"
#include "studio/studio_page_state.h"
#include "ui/shell/corvane_app.h"
#include "ui/shell/studio_page.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMainWindow>
#include <QPromise>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Every dialog answers at once: the open dialog nothing (the source comes
// from the command line), the folder dialog the folder given.
class AnsweringDialogs : public corvane::DialogService {
public:
    explicit AnsweringDialogs(QString folder) : folder_(std::move(folder)) {}
    QFuture<std::optional<QString>> openImage() override { return answer(std::nullopt); }
    QFuture<std::optional<QString>> saveImage(const QString&, const QString&) override { return answer(std::nullopt); }
    QFuture<std::optional<QString>> chooseFolder() override { return answer(folder_); }
    QFuture<std::optional<QString>> openSettings() override { return answer(std::nullopt); }
    QFuture<std::optional<QString>> saveSettings(const QString&) override { return answer(std::nullopt); }

private:
    static QFuture<std::optional<QString>> answer(std::optional<QString> value) {
        QPromise<std::optional<QString>> promise;
        promise.start();
        promise.addResult(value);
        promise.finish();
        return promise.future();
    }
    QString folder_;
};

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').front().toLong();
    }
    return -1;
}

void report(const char* step) {
    std::printf("%-22s VmHWM %7.0f MB   VmRSS %7.0f MB\n", step, statusKb("VmHWM:") / 1024.0, statusKb("VmRSS:") / 1024.0);
    std::fflush(stdout);
}


bool spinUntil(const std::function<bool()>& done, int timeoutMs) { return corvane::bench::spinUntil(done, timeoutMs, 20); }

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    corvane::bench::prepareWindowProcess();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvane_window_memory SOURCE [FOLDER]\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    QTemporaryDir settingsFolder;
    auto settings = std::make_shared<QSettings>(settingsFolder.filePath("settings.ini"), QSettings::IniFormat);

    QMainWindow window;
    window.resize(1280, 800);
    corvane::CorvaneApp app(window, std::make_shared<AnsweringDialogs>(folder), settings,
                            {QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()});
    window.show();
    corvane::StudioPageState& state = app.page().state();
    report("start");
    const constexpr int kMinutes = 10 * 60 * 1000;
    if (!spinUntil([&] { return state.source() && state.sourceName() == QFileInfo(QString::fromLocal8Bit(argv[1])).fileName(); }, kMinutes)) {
        std::fprintf(stderr, "the source did not load: %s\n", qPrintable(state.status()));
        return 1;
    }
    spin(1000);  // the stage prepares its picture
    report("opened");
    QFuture<void> baked = state.generate(true);
    if (!spinUntil([&] { return baked.isFinished(); }, kMinutes)) return 1;
    spin(1000);
    report("all six baked");
    const QString shots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    for (corvane::MapKind kind : corvane::kAllMapKinds) {
        state.selectKind(kind);
        spin(500);
        if (!shots.isEmpty()) window.grab().save(shots + "/" + QString::fromUtf8(corvane::name(kind).data()) + ".png");
    }
    report("each map shown");
    state.setView(corvane::StageView::lit);
    spin(3000);
    if (!shots.isEmpty()) window.grab().save(shots + "/lit.png");
    report("lit shown");
    QFuture<void> exported = state.exportAll();
    if (!spinUntil([&] { return exported.isFinished(); }, kMinutes)) return 1;
    report("exported");
    std::printf("status: %s\n", qPrintable(state.status()));
    return 0;
}
