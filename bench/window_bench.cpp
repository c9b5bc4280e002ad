/*
 * Sets up the process for benchmarks that drive the real window and lets them wait without
 * blocking its event loop. Waiting comes in two forms: spinUntil polls a condition between slices
 * of events, while spinFor sleeps in a nested loop.
 */
#include "bench/window_bench.h"

#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPromise>
#include <QSurfaceFormat>
#include <QTimer>

namespace corvane::bench {

void prepareWindowProcess() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    // Every GL view's context shares with the one the 3D view's shaders are built in at the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setUsableCpus(usableCpuCount());
}

namespace {

// The promise is finished before its future is handed out, so a caller finds a result at once: an
// empty optional, not a future without results.
QFuture<std::optional<QString>> nothing() {
    QPromise<std::optional<QString>> promise;
    promise.start();
    promise.addResult(std::nullopt);
    promise.finish();
    return promise.future();
}

}  // namespace

QFuture<std::optional<QString>> NoDialogs::openImage() { return nothing(); }
QFuture<std::optional<QString>> NoDialogs::saveImage(const QString&, const QString&) { return nothing(); }
QFuture<std::optional<QString>> NoDialogs::chooseFolder() { return nothing(); }
QFuture<std::optional<QString>> NoDialogs::openSettings() { return nothing(); }
QFuture<std::optional<QString>> NoDialogs::saveSettings(const QString&) { return nothing(); }

bool spinUntil(const std::function<bool()>& done, int timeoutMs, int sliceMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition comes before the clock, so one that already holds succeeds without running an
    // event.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

void spinFor(int ms) {
    QEventLoop loop;
    // The nested loop blocks here until the timer quits it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace corvane::bench
