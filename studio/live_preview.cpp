#include "studio/live_preview.h"

#include "pipeline/map_pipeline.h"
#include "pipeline/proxy.h"
#include "spectral/integrated_surface.h"
#include "studio/background.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcPreview, "corvane.preview")

// Bake time per pixel before any preview of a kind has been timed, measured
// on 15 busy cores: the occlusion search is about six times the dearest other chain.
double assumedNsPerPixel(MapKind kind) { return kind == MapKind::ao ? 30.0 : 5.0; }

constexpr int kLargestFactor = 64;
// One frame of a 60 Hz display.
constexpr auto kFrame = std::chrono::milliseconds(16);
// What a bake costs whatever its size (handing its steps to the pipeline's
// threads and back). Left out of the per-pixel rate, so small proxies do not
// look dearer per pixel and push the factor ever higher.
constexpr double kFixedNs = 1.0e6;
// The factor changes only when the estimate leaves this band around the
// budget, so a drag does not flip between two sizes of preview.
constexpr double kCoarserAbove = 1.25;
constexpr double kFinerBelow = 0.8;

// The pixels a preview bakes: the source's own or a reduced copy of them.
using Pixels = SourcePixels;

Pixels reduced(const DisplayImage& source, int factor) {
    Pixels p;
    p.width = reducedLength(source.width(), factor);
    p.height = reducedLength(source.height(), factor);
    // A normal map's bake reads its surface alone, which reduces on its own.
    if (source.surface) p.surface = reducedSurface(source.surface, factor);
    else if (source.rgba16) p.rgba16 = reduceByBox(source.rgba16.view(), source.width(), source.height(), factor);
    else p.rgba = reduceByBox(source.rgba.view(), source.width(), source.height(), factor);
    return p;
}

}  // namespace

// The proxies of the current source, one per factor asked for, made on the
// preview thread the first time and kept until the source changes.
struct LivePreview::Proxies {
    std::mutex mutex;
    std::map<int, Pixels> byFactor;
    /// The full source's luminance, plain and inverted, for occlusion previews.
    std::array<std::optional<Field>, 2> luminance;

    Field luminanceOf(const DisplayImage& source, const MapSettings& settings) {
        const bool invert = settings.invertHeight;
        // A normal map's height stands where a picture's luminance does; its surface keeps it.
        if (source.surface) return surfaceHeight(*source.surface, settings.seamless, invert);
        std::lock_guard lock(mutex);
        std::optional<Field>& known = luminance[invert ? 1 : 0];
        if (!known) {
            known = source.rgba16 ? corvane::luminance(source.rgba16.view(), source.width(), source.height(), invert)
                                  : corvane::luminance(source.rgba.view(), source.width(), source.height(), invert);
        }
        return *known;
    }

    Pixels of(const DisplayImage& source, int factor) {
        if (factor == 1) return source.pixels();
        std::lock_guard lock(mutex);
        auto it = byFactor.find(factor);
        if (it == byFactor.end()) it = byFactor.emplace(factor, reduced(source, factor)).first;
        return it->second;
    }
};

struct LivePreview::Job {
    DisplayImage source;
    MapKind kind = MapKind::ao;
    MapSettings settings;
    std::uint64_t edit = 0;
    int factor = 1;
    CancelToken token;
    std::shared_ptr<Proxies> proxies;
    std::shared_ptr<ExactOcclusionAnchor> occlusionAnchor;
};

struct LivePreview::Outcome {
    Job job;
    std::optional<DisplayImage> image;  ///< none when cancelled or failed
    double bakeNs = 0;
    std::uint64_t bakedPixels = 0;
};

LivePreview::LivePreview(QObject* parent) : QObject(parent), proxies_(std::make_shared<Proxies>()) {
    lastFactor_.fill(1);
}

LivePreview::~LivePreview() {
    generations_.cancelAll();
    previewPool_.get()->waitForDone();
}

int LivePreview::factorFor(MapKind kind, std::uint64_t pixels) const {
    const auto k = static_cast<std::size_t>(index(kind));
    const double nsPerPixel = nsPerPixel_[k] > 0 ? nsPerPixel_[k] : assumedNsPerPixel(kind);
    const double budgetNs = this->budgetNs();
    const auto cost = [&](int f) { return kFixedNs + nsPerPixel * std::ceil(static_cast<double>(pixels) / (double(f) * f)); };
    const int last = std::clamp(lastFactor_[k], 1, kLargestFactor);
    int factor = last;
    while (factor < kLargestFactor && cost(factor) > budgetNs * kCoarserAbove) ++factor;
    while (factor > 1 && cost(factor - 1) <= budgetNs * kFinerBelow) --factor;
    // At most double or halve from one preview to the next: one slow frame
    // (another program's burst) should not turn the map into a blur.
    return std::clamp(factor, std::max(1, last / 2), last * 2);
}

double LivePreview::budgetNs() const {
    const double most = std::chrono::duration<double, std::nano>(kBudget).count();
    const double least = std::chrono::duration<double, std::nano>(kLeastBudget).count();
    return stepNs_ > 0 ? std::clamp(0.75 * stepNs_, least, most) : most;
}

void LivePreview::request(const DisplayImage& source, MapKind kind, const MapSettings& settings, std::uint64_t edit,
                          std::optional<ExactOcclusion> exactOcclusion) {
    // A pause of a tenth of a second is no step rate: a new drag or a typed value.
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double, std::nano>(now - lastRequest_).count();
    lastRequest_ = now;
    if (sinceLast < 1e8) stepNs_ = stepNs_ > 0 ? 0.8 * stepNs_ + 0.2 * sinceLast : sinceLast;
    requestedEdit_ = std::max(requestedEdit_, edit);
    auto job = std::make_unique<Job>();
    job->source = source;
    job->kind = kind;
    job->settings = settings;
    job->edit = edit;
    job->factor = factorFor(kind, static_cast<std::uint64_t>(source.width()) * static_cast<std::uint64_t>(source.height()));
    // Cancels the preview that runs now; it returns within one band of its work.
    job->token = generations_.next();
    // Reduced copies serve one reading of the source: read anew, they are made anew.
    if (source.surface != proxiedSurface_) proxies_ = std::make_shared<Proxies>();
    proxiedSurface_ = source.surface;
    job->proxies = proxies_;
    if (kind == MapKind::ao && exactOcclusion) {
        // Another exact map (a new bake, or another source) is another anchor.
        const bool known = occlusionAnchor_ && occlusionAnchor_->exact().grey.isSameArray(exactOcclusion->grey) &&
                           occlusionAnchor_->exact().bakedWith == exactOcclusion->bakedWith;
        if (!known) occlusionAnchor_ = std::make_shared<ExactOcclusionAnchor>(std::move(*exactOcclusion));
        job->occlusionAnchor = occlusionAnchor_;
    }
    pending_ = std::move(job);
    if (!running_) start();
}

void LivePreview::start() {
    Job job = std::move(*pending_);
    pending_.reset();
    running_ = true;
    ++counts_.started;
    lastFactor_[static_cast<std::size_t>(index(job.kind))] = job.factor;
    QFuture<Outcome> baked = runInBackground(previewPool_.get(), [job = std::move(job)] { return bake(job); });
    whenDone(this, baked, [this](Outcome outcome) { finished(std::move(outcome)); });
}

void LivePreview::finished(Outcome outcome) {
    running_ = false;
    const auto k = static_cast<std::size_t>(index(outcome.job.kind));
    if (outcome.bakeNs > 0 && outcome.bakedPixels > 0) {
        const double measured = std::max(0.0, outcome.bakeNs - kFixedNs) / static_cast<double>(outcome.bakedPixels);
        const double known = nsPerPixel_[k] > 0 ? nsPerPixel_[k] : assumedNsPerPixel(outcome.job.kind);
        if (outcome.image) {
            // A running mean, so one slow frame (another program's burst) moves it only a little.
            nsPerPixel_[k] = nsPerPixel_[k] > 0 ? 0.7 * known + 0.3 * measured : measured;
        } else if (measured > known) {
            // Cancelled after this long unfinished: it costs at least that. Without
            // this, previews that never finish before the next step would never
            // teach the estimate that they are too slow to be seen.
            nsPerPixel_[k] = 0.6 * known + 0.4 * measured;
        }
    }
    // A preview finished whole is shown unless something newer is on show
    // (a later preview or the exact map) or it was asked for before a clear.
    // One superseded while its result waited for the interface thread is
    // shown only if nothing was shown for a frame: it keeps the map moving
    // when steps outrun previews, without a rebuild for every stale result.
    const std::uint64_t edit = outcome.job.edit;
    const auto now = std::chrono::steady_clock::now();
    const bool latest = !outcome.job.token.cancelled() || now - lastShownAt_ >= kFrame;
    const bool current =
        outcome.image && latest && edit > floorEdit_ && edit > exactEdit_[k] && (!shown_ || edit > shown_->edit);
    if (current) {
        ++counts_.shown;
        lastShownAt_ = now;
        setShown(PreviewMap{outcome.job.kind, std::move(*outcome.image),
                            QSize(outcome.job.source.width(), outcome.job.source.height()), outcome.job.factor,
                            outcome.job.edit, outcome.job.settings});
    } else {
        ++counts_.cancelled;
    }
    if (pending_) start();
}

void LivePreview::clear() {
    generations_.cancelAll();
    floorEdit_ = std::max(floorEdit_, requestedEdit_);
    pending_.reset();
    if (shown_) setShown(std::nullopt);
}

void LivePreview::forgetSource() {
    clear();
    proxies_ = std::make_shared<Proxies>();
    occlusionAnchor_.reset();
    exactEdit_.fill(0);
}

void LivePreview::exactShown(MapKind kind, std::uint64_t edit) {
    std::uint64_t& exact = exactEdit_[static_cast<std::size_t>(index(kind))];
    exact = std::max(exact, edit);
    if (shown_ && shown_->kind == kind && shown_->edit <= exact) setShown(std::nullopt);
}

void LivePreview::setShown(std::optional<PreviewMap> preview) {
    shown_ = std::move(preview);
    emit shownChanged();
}

LivePreview::Outcome LivePreview::bake(Job job) {
    Outcome outcome{job, std::nullopt, 0, 0};
    if (job.token.cancelled()) return outcome;
    try {
        if (job.kind == MapKind::ao) return bakeOcclusion(std::move(job));
        // Made whole even if this preview is cancelled meanwhile: the next one needs it.
        const Pixels pixels = job.proxies->of(job.source, job.factor);
        const MapSettings settings = settingsAtReduction(job.settings, job.factor);
        const auto began = std::chrono::steady_clock::now();
        const CancelScope scope(job.token);
        outcome.bakedPixels = static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height);
        const auto elapsed = [&] { return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count(); };
        try {
            const std::optional<BakeResult> result = bakeMap(job.kind, pixels, settings, job.token);
            if (result) outcome.image = imageFromRgba(mapBytes(job.kind, *result), pixels.width, pixels.height);
        } catch (const BakeCancelled&) {
            outcome.image.reset();
        }
        outcome.bakeNs = elapsed();
    } catch (...) {
        // Settings a bake refuses show no preview; the exact bake on release says why.
        qCDebug(lcPreview).noquote() << "Preview failed:" << currentExceptionText();
        outcome.image.reset();
    }
    return outcome;
}

// The occlusion has its own road: a reduced source would lose the fine
// relief its search sees (the map would read far lighter). The exact search
// runs at one pixel of each factor × factor box of the full source instead,
// or the exact map on show is rescaled when only the intensity moves.
LivePreview::Outcome LivePreview::bakeOcclusion(Job job) {
    Outcome outcome{job, std::nullopt, 0, 0};
    try {
        const int width = reducedLength(job.source.width(), job.factor);
        const int height = reducedLength(job.source.height(), job.factor);
        const auto began = std::chrono::steady_clock::now();
        const CancelScope scope(job.token);
        outcome.bakedPixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        try {
            Field ao;
            if (job.occlusionAnchor && job.occlusionAnchor->serves(job.settings)) {
                ao = job.occlusionAnchor->rescaled(job.factor, job.settings);
            } else if (job.settings.referenceQuality) {
                // Reference quality reads every sample of its lines: from the reduced source, as the other kinds.
                const Pixels pixels = job.proxies->of(job.source, job.factor);
                const std::optional<BakeResult> result =
                    bakeMap(MapKind::ao, pixels, settingsAtReduction(job.settings, job.factor), job.token);
                if (result) ao = result->field();
            } else {
                const Field lum = job.proxies->luminanceOf(job.source, job.settings);
                ao = ambientOcclusionSampled(lum, job.source.width(), job.source.height(), job.settings, job.factor);
            }
            if (!job.token.cancelled()) outcome.image = imageFromRgba(mapBytes(MapKind::ao, BakeResult(width, height, ao)), width, height);
        } catch (const BakeCancelled&) {
            outcome.image.reset();
        }
        outcome.bakeNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
    } catch (...) {
        qCDebug(lcPreview).noquote() << "Preview failed:" << currentExceptionText();
        outcome.image.reset();
    }
    return outcome;
}

}  // namespace corvane
