// The 3D view's speed in the real 1280 × 800 window: frames per second while
// the camera turns, with displacement off and on, for maps baked from
// photo-like sources of each size; the time from switching to the view to its
// first frame with every map in; the interface thread's processor time per
// frame; and, at one size, frames per second against how finely the shapes
// are cut for displacement. Run by hand (bench/run-view3d sets the llvmpipe
// thread counts), under the shared heavy lock:
//
//   tools/with-virtual-display build/bench/corvane_view3d_bench [SIZE...]
#include "bench/window_bench.h"
#include "bench/bench_sources.h"
#include "bench/machine_info.h"
#include "studio/studio_page_state.h"
#include "ui/shell/corvane_app.h"
#include "ui/shell/studio_page.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/view3d/view3d.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QMainWindow>
#include <QPromise>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using corvane::bench::NoDialogs;
using corvane::bench::spinUntil;


double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}


/// The interface thread's processor time of each frame the view shows.
struct FrameLog {
    std::vector<double> cpuMs;
    double last = threadCpuMs();
    void swapped() {
        const double now = threadCpuMs();
        cpuMs.push_back(now - last);
        last = now;
    }
    void restart() {
        cpuMs.clear();
        last = threadCpuMs();
    }
    double worst() const { return cpuMs.empty() ? 0 : *std::max_element(cpuMs.begin(), cpuMs.end()); }
    double median() const {
        if (cpuMs.empty()) return 0;
        std::vector<double> sorted = cpuMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

/// Turns the camera by a few degrees per frame and answers frames per second:
/// as a drag does (`dragging`, which draws a displaced shape from the moving
/// mesh), or by setting the camera, which keeps the resting mesh.
double orbitFps(corvane::stage::View3D& view, int frames, bool dragging = true) {
    const auto turn = [&] {
        if (dragging) view.orbitBy(QPointF(6, 0));
        else view.camera().turnBy(QPointF(6, 0));
        view.update();
    };
    // Two frames to settle (a new mesh goes up in the first).
    for (int i = 0; i < 2; ++i) {
        turn();
        const int before = view.drawCount();
        spinUntil([&] { return view.drawCount() > before; });
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        turn();
        const int before = view.drawCount();
        spinUntil([&] { return view.drawCount() > before; });
    }
    return frames * 1000.0 / std::max<qint64>(timer.elapsed(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    corvane::bench::prepareWindowProcess();
    QApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1024, 2048, 4096};

    QTemporaryDir settingsFolder;
    auto settings = std::make_shared<QSettings>(settingsFolder.filePath("settings.ini"), QSettings::IniFormat);
    QMainWindow window;
    window.resize(1280, 800);
    corvane::CorvaneApp app(window, std::make_shared<NoDialogs>(), settings, {});
    window.show();
    corvane::StudioPageState& state = app.page().state();
    auto* area = app.page().findChild<corvane::StageArea*>();
    auto* view = app.page().findChild<corvane::stage::View3D*>();
    if (!area || !view) {
        std::fprintf(stderr, "no 3D view in this window (no OpenGL?)\n");
        return 1;
    }
    FrameLog frames;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { frames.swapped(); });

    std::printf("llvmpipe threads (LP_NUM_THREADS): %s; %s\n",
                qEnvironmentVariableIsSet("LP_NUM_THREADS") ? qgetenv("LP_NUM_THREADS").constData() : "default",
                corvane::bench::threadsAndLoad().c_str());
    std::fflush(stdout);
    for (int size : sizes) {
        const std::vector<std::uint8_t>& pixels = corvane::bench::photoSource(size);
        const QImage source(pixels.data(), size, size, size * 4, QImage::Format_RGBA8888_Premultiplied);
        state.setView(corvane::StageView::source);
        area->setView3DLook({});
        QFuture<void> loaded = state.loadImage(source.copy(), QStringLiteral("bench"));
        if (!spinUntil([&] { return loaded.isFinished(); })) return 1;
        QFuture<void> baked = state.generate(true);
        if (!spinUntil([&] { return baked.isFinished(); })) return 1;
        state.setView(corvane::StageView::map);
        spinUntil([] { return false; }, 500);

        frames.restart();
        QElapsedTimer sinceSwitch;
        sinceSwitch.start();
        const int drawnBefore = view->drawCount();
        state.setView(corvane::StageView::view3d);
        spinUntil([&] { return view->drawCount() > drawnBefore; });
        const qint64 firstFrame = sinceSwitch.elapsed();
        spinUntil([&] { return view->lastDrawingComplete(); });
        const qint64 firstComplete = sinceSwitch.elapsed();
        const double worstWhileUploading = frames.worst();
        const std::size_t uploadFrames = frames.cpuMs.size();
        std::printf("        interface thread per frame until all maps were in (ms):");
        for (double ms : frames.cpuMs) std::printf(" %.1f", ms);
        std::printf("\n");

        frames.restart();
        const double flatFps = orbitFps(*view, 90);
        const double flatCpu = frames.median();
        const int flatTriangles = view->triangleCount();
        corvane::stage::View3DLook displaced;
        displaced.displace = true;
        area->setView3DLook(displaced);
        frames.restart();
        const double displacedFps = orbitFps(*view, 90);
        const double displacedCpu = frames.median();
        const int movingTriangles = view->triangleCount();
        frames.restart();
        const double restingFps = orbitFps(*view, 30, false);
        const double restingCpu = frames.median();
        std::printf("%5d²  first frame %5lld ms, all maps in %5lld ms (%zu frames, interface thread ≤ %.1f ms each) · "
                    "orbit %5.1f fps flat (%d triangles, %.1f ms/frame on the interface thread), %5.1f fps displaced (%d triangles, %.1f ms); "
                    "displaced at rest %.1f frames/s (%d triangles, %.1f ms)\n",
                    size, static_cast<long long>(firstFrame), static_cast<long long>(firstComplete), uploadFrames, worstWhileUploading, flatFps,
                    flatTriangles, flatCpu, displacedFps, movingTriangles, displacedCpu, restingFps, view->triangleCount(), restingCpu);
        std::fflush(stdout);

        if (size == 2048 || sizes.size() == 1) {
            for (int around : {256, 384, 512, 768, 1024}) {
                view->setFineCuts({around, around / 2, around * 3 / 4});
                const double fps = orbitFps(*view, 40, false);
                std::printf("        displaced sphere cut %4d × %4d: %5.1f fps (%d triangles)\n", around, around / 2, fps, view->triangleCount());
                std::fflush(stdout);
            }
            view->setFineCuts(corvane::stage::kFineCuts);
        }
    }
    return 0;
}
