// The first switch to the 3D view in a fresh window: how long the interface
// thread keeps a hover repaint waiting. A probe timer asks for a tick every
// millisecond, as a pointer moving over the window asks for repaints, and
// the longest gap between two ticks from the key press until every map is in
// is the wait a user feels. One size a run: the first switch happens once
// per process. Run by hand, under the shared heavy lock:
//
//   tools/with-virtual-display build/bench/corvane_view3d_first_draw_bench [SIZE]
#include "bench/bench_sources.h"
#include "bench/machine_info.h"
#include "bench/window_bench.h"
#include "studio/studio_page_state.h"
#include "ui/shell/corvane_app.h"
#include "ui/shell/studio_page.h"
#include "ui/stage/view3d/view3d.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    corvane::bench::prepareWindowProcess();
    QApplication application(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 4096;

    QTemporaryDir settingsFolder;
    auto settings = std::make_shared<QSettings>(settingsFolder.filePath("settings.ini"), QSettings::IniFormat);
    QMainWindow window;
    window.resize(1280, 800);
    corvane::CorvaneApp app(window, std::make_shared<corvane::bench::NoDialogs>(), settings, {});
    window.show();
    corvane::StudioPageState& state = app.page().state();
    auto* view = app.page().findChild<corvane::stage::View3D*>();
    if (!view) {
        std::fprintf(stderr, "no 3D view in this window (no OpenGL?)\n");
        return 1;
    }
    std::printf("first switch to the 3D view, %d² maps; %s\n", size, corvane::bench::threadsAndLoad().c_str());
    const std::vector<std::uint8_t>& pixels = corvane::bench::photoSource(size);
    const QImage source(pixels.data(), size, size, size * 4, QImage::Format_RGBA8888_Premultiplied);
    QFuture<void> loaded = state.loadImage(source.copy(), QStringLiteral("bench"));
    if (!corvane::bench::spinUntil([&] { return loaded.isFinished(); })) return 1;
    QFuture<void> baked = state.generate(true);
    if (!corvane::bench::spinUntil([&] { return baked.isFinished(); })) return 1;
    state.setView(corvane::StageView::map);
    // Whatever the window does once at its start has had its time.
    corvane::bench::spinFor(2000);

    std::vector<qint64> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(now - lastTick);
        lastTick = now;
    });
    probe.start();
    lastTick = clock.nsecsElapsed();
    const qint64 pressed = lastTick;
    state.setView(corvane::StageView::view3d);  // what D does
    corvane::bench::spinUntil([&] { return view->lastDrawingComplete(); }, 60000, 1);
    const qint64 complete = clock.nsecsElapsed();
    corvane::bench::spinFor(500);
    probe.stop();
    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    std::printf("  every map in after %.0f ms; longest wait of the interface thread %.1f ms, next %.1f ms; waits over 50 ms: %zu\n",
                ms(complete - pressed), ms(gaps.empty() ? 0 : gaps.back()), ms(gaps.size() > 1 ? gaps[gaps.size() - 2] : 0),
                static_cast<std::size_t>(std::count_if(gaps.begin(), gaps.end(), [](qint64 g) { return g > 50'000'000; })));
    return 0;
}
