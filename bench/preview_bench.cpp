// The live preview in the real 1280 × 800 window: a slider of each kind is
// dragged for three seconds (a pointer step every 8 ms, as a 125 Hz mouse
// gives), and each step is timed from the value change to the stage's paint
// that shows it; previews started, cancelled and shown per second; the
// interface thread's processor time per tick while dragging; the time from
// the release to the exact map on the stage, with and without the arrays of
// the last bake kept for reuse; and the processor time of the idle window
// after a drag. Run by hand (bench/run-preview), under the shared heavy lock:
//
//   tools/with-virtual-display build-bench/bench/corvane_preview_bench [SIZE...]
#include "bench/bench_sources.h"
#include "bench/machine_info.h"
#include "bench/window_bench.h"
#include "pipeline/buffer_cache.h"
#include "pipeline/parallel.h"
#include "studio/studio_page_state.h"
#include "ui/controls/slider.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/corvane_app.h"
#include "ui/shell/studio_page.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"
#include "process/usable_resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QMainWindow>
#include <QPromise>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace corvane;
using corvane::bench::NoDialogs;
using corvane::bench::spinFor;

// Polled in 2 ms slices: the step-to-pixels times are read at that grain.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 600000) { return corvane::bench::spinUntil(done, timeoutMs, 2); }

using Clock = std::chrono::steady_clock;


double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }



double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5))];
}

// The slider each kind's drag moves: one whose cost does not change with its value.
SliderId draggedSlider(MapKind kind) {
    switch (kind) {
        case MapKind::ao: return SliderId::aoIntensity;
        case MapKind::normal: return SliderId::slopeStrength;
        case MapKind::roughness:
        case MapKind::cavity: return SliderId::contrast;
        default: return SliderId::detailScale;
    }
}

// Watches the stage's paints: which picture each one shows, and when.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(stage::StageSurface& surface) : surface_(surface) { surface.installEventFilter(this); }
    std::function<void(const stage::StageContent&)> onPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint) onPaint(surface_.content());
        return false;
    }

private:
    stage::StageSurface& surface_;
};

// The interface thread's processor time between ticks of a 1 ms timer.
class TickMeter {
public:
    TickMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            ticks_.push_back(now - last_);
            last_ = now;
        });
    }
    void start() {
        ticks_.clear();
        last_ = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        timer_.start();
    }
    void stop() { timer_.stop(); }
    const std::vector<double>& ticks() const { return ticks_; }

private:
    QTimer timer_;
    double last_ = 0;
    std::vector<double> ticks_;
};

struct DragFigures {
    std::vector<double> latencyMs;
    double seconds = 0;
    PreviewCounts counts;
    std::vector<double> factors;
    double worstTickMs = 0;
    double p99TickMs = 0;
};

DragFigures drag(StudioPageState& state, Slider& slider, PaintWatch& watch, MapKind kind, double seconds) {
    const SliderRow& row = sliderRow(draggedSlider(kind));
    std::map<double, Clock::time_point> stepAt;  // field value → when the latest step set it
    DragFigures figures;
    qint64 lastShownKey = 0;
    watch.onPaint = [&](const stage::StageContent& content) {
        if (!content.live || content.image.cacheKey() == lastShownKey) return;
        const auto& shown = state.previews().shown();
        if (!shown || shown->image.image.cacheKey() != content.image.cacheKey()) return;
        lastShownKey = content.image.cacheKey();
        const auto it = stepAt.find(shown->settings.*row.field);
        if (it != stepAt.end()) figures.latencyMs.push_back(msSince(it->second));
        figures.factors.push_back(shown->factor);
    };
    const QRectF track = slider.trackRect();
    const auto at = [&](double fraction) { return QPoint(int(track.left() + fraction * track.width()), int(track.center().y())); };
    const PreviewCounts before = state.previews().counts();
    TickMeter meter;
    meter.start();
    const auto began = Clock::now();
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(0.2));
    // Steps come from a timer and the loop waits in between, as with a real
    // pointer, so the ticks measure only the interface thread's own work.
    int step = 0;
    QEventLoop loop;
    QTimer pointer;
    pointer.setTimerType(Qt::PreciseTimer);
    pointer.setInterval(8);
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        if (msSince(began) >= seconds * 1000) {
            loop.quit();
            return;
        }
        // To and fro between 20 % and 80 % of the track, a pixel or two per step.
        const double phase = std::fmod(step * 0.006, 1.2);
        const double fraction = 0.2 + (phase < 0.6 ? phase : 1.2 - phase);
        const auto stepTime = Clock::now();
        QTest::mouseMove(&slider, at(fraction));
        stepAt[state.settings(kind).*row.field] = stepTime;
        ++step;
    });
    pointer.start();
    loop.exec();
    pointer.stop();
    meter.stop();
    figures.seconds = msSince(began) / 1000;
    const PreviewCounts after = state.previews().counts();
    figures.counts = {after.started - before.started, after.cancelled - before.cancelled, after.shown - before.shown};
    figures.worstTickMs = meter.ticks().empty() ? 0 : *std::max_element(meter.ticks().begin(), meter.ticks().end());
    figures.p99TickMs = percentile(meter.ticks(), 0.99);
    watch.onPaint = nullptr;
    return figures;
}

// Releases the slider and answers the milliseconds until the stage paints the exact map.
double releaseToExact(StudioPageState& state, Slider& slider, PaintWatch& watch, MapKind kind) {
    double shownAfter = -1;
    const auto released = Clock::now();
    watch.onPaint = [&](const stage::StageContent& content) {
        const auto& exact = state.output(kind).image;
        if (shownAfter < 0 && !content.live && exact && content.image.cacheKey() == exact->image.cacheKey() &&
            state.output(kind).bakedWith == state.settings(kind)) {
            shownAfter = msSince(released);
        }
    };
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, slider.trackRect().center().toPoint());
    spinUntil([&] { return shownAfter >= 0; }, 120000);
    watch.onPaint = nullptr;
    return shownAfter;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::bench::prepareWindowProcess();
    QApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1024, 2048, 4096, 8192};

    QTemporaryDir settingsFolder;
    auto settings = std::make_shared<QSettings>(settingsFolder.filePath("settings.ini"), QSettings::IniFormat);
    QMainWindow window;
    window.resize(1280, 800);
    CorvaneApp app(window, std::make_shared<NoDialogs>(), settings, {});
    window.show();
    StudioPageState& state = app.page().state();
    StageArea& area = app.page().stage();
    PaintWatch watch(area.surface());
    spinUntil([&] { return state.source().has_value(); });

    std::printf("%s; preview budget %lld ms at most, %lld ms at least\n", bench::threadsAndLoad().c_str(),
                static_cast<long long>(LivePreview::kBudget.count()), static_cast<long long>(LivePreview::kLeastBudget.count()));
    std::fflush(stdout);
    for (int size : sizes) {
        const std::vector<std::uint8_t>& pixels = bench::photoSource(size);
        const QImage source(pixels.data(), size, size, size * 4, QImage::Format_RGBA8888_Premultiplied);
        QFuture<void> loaded = state.loadImage(source.copy(), QStringLiteral("bench"));
        if (!spinUntil([&] { return loaded.isFinished(); })) return 1;
        QFuture<void> baked = state.generate(true);
        if (!spinUntil([&] { return baked.isFinished(); })) return 1;

        for (MapKind kind : kAllMapKinds) {
            state.selectKind(kind);
            spinFor(400);
            Slider& slider = app.page().panel().slider(draggedSlider(kind));
            const DragFigures f = drag(state, slider, watch, kind, 3.0);
            // With CORVANE_PREVIEW_SHOTS=FOLDER: the window as the drag holds
            // still, then with the exact map (the release time then counts the wait).
            const QString shots = qEnvironmentVariable("CORVANE_PREVIEW_SHOTS");
            const QString shotName = QStringLiteral("%1/18-%2-%3-").arg(shots).arg(size).arg(QString::fromUtf8(fileStem(kind).data()));
            const auto stageSettled = [&] { return area.surface().picture().isFinal() || area.surface().picture().picture().isNull(); };
            if (!shots.isEmpty()) {
                spinUntil([&] {
                    const PreviewCounts& c = state.previews().counts();
                    return c.started == c.shown + c.cancelled && state.previews().shown() && stageSettled();
                }, 20000);
                spinFor(300);
                window.grab().save(shotName + QStringLiteral("preview.png"));
            }
            const double exactMs = releaseToExact(state, slider, watch, kind);
            if (!shots.isEmpty()) {
                spinFor(300);
                spinUntil(stageSettled, 20000);
                window.grab().save(shotName + QStringLiteral("exact.png"));
            }
            std::printf("%5d² %-17s step→pixels median %5.1f ms, p95 %5.1f ms (%zu shown) · per s: %5.1f started, %5.1f cancelled, "
                        "%5.1f shown · proxy factor %g–%g · interface thread per 1 ms tick: worst %4.1f ms, p99 %4.2f ms · "
                        "release→exact %6.0f ms\n",
                        size, label(kind).data(), percentile(f.latencyMs, 0.5), percentile(f.latencyMs, 0.95), f.latencyMs.size(),
                        f.counts.started / f.seconds, f.counts.cancelled / f.seconds, f.counts.shown / f.seconds,
                        f.factors.empty() ? 0.0 : *std::min_element(f.factors.begin(), f.factors.end()),
                        f.factors.empty() ? 0.0 : *std::max_element(f.factors.begin(), f.factors.end()), f.worstTickMs, f.p99TickMs,
                        exactMs);
            std::fflush(stdout);
        }

        // Release → exact map: the bake part with and without the last bake's arrays kept.
        if (size >= 4096) {
            const std::size_t limit = bufferCacheLimit();
            int run = 0;
            for (const bool reuse : {false, true, false, true}) {
                setBufferCacheLimit(reuse ? limit : 0);
                for (MapKind kind : {MapKind::normal, MapKind::cavity, MapKind::ao}) {
                    state.selectKind(kind);
                    spinFor(300);
                    Slider& slider = app.page().panel().slider(draggedSlider(kind));
                    // Each drag ends elsewhere, so each release has new values to bake.
                    drag(state, slider, watch, kind, 0.3 + 0.05 * run++);
                    spinFor(200);
                    const double exactMs = releaseToExact(state, slider, watch, kind);
                    std::printf("%5d² %-17s release→exact %6.0f ms (350 ms timer + %5.0f ms), arrays %s\n", size, label(kind).data(),
                                exactMs, exactMs - 350, reuse ? "reused" : "fresh");
                    std::fflush(stdout);
                }
            }
            setBufferCacheLimit(limit);
        }

        // The idle window after a drag uses no processor time of its own.
        spinFor(1000);
        const double idleBegan = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        spinFor(3000);
        std::printf("%5d² idle after the drags: %.1f ms of processor time in 3 s\n", size,
                    cpuMs(CLOCK_PROCESS_CPUTIME_ID) - idleBegan);
        std::fflush(stdout);
    }
    return 0;
}
