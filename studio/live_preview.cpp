#include "studio/live_preview.h"

#include "pipeline/map_pipeline.h"
#include "pipeline/proxy.h"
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
    if (source.rgba16) p.rgba16 = reduceByBox(source.rgba16.view(), source.width(), source.height(), factor);
    else p.rgba = reduceByBox(source.rgba.view(), source.width(), source.height(), factor);
    return p;
}

}  // namespace

// The proxies of the current source, one per factor asked for, made on the
// preview thread the first time and kept until the source changes.
struct LivePreview::Proxies {
    std::mutex mutex;
    std::map<int, Pixels> byFactor;

    Pixels of(const DisplayImage& source, int factor) {
        if (factor == 1) return Pixels{source.rgba, source.rgba16, source.width(), source.height()};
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
};

struct LivePreview::Outcome {
    Job job;
    std::optional<DisplayImage> image;  ///< none when cancelled or failed
    double bakeNs = 0;
    std::uint64_t bakedPixels = 0;
};

LivePreview::LivePreview(QObject* parent) : QObject(parent), proxies_(std::make_shared<Proxies>()) {
    // One preview at a time; the bake itself runs on all of the pipeline's threads.
    thread_.setMaxThreadCount(1);
    lastFactor_.fill(1);
}

LivePreview::~LivePreview() {
    generations_.cancelAll();
    thread_.waitForDone();
}

int LivePreview::factorFor(MapKind kind, std::uint64_t pixels) const {
    const auto k = static_cast<std::size_t>(index(kind));
    const double nsPerPixel = nsPerPixel_[k] > 0 ? nsPerPixel_[k] : assumedNsPerPixel(kind);
    const double budgetNs = std::chrono::duration<double, std::nano>(kBudget).count();
    const auto cost = [&](int f) { return nsPerPixel * std::ceil(static_cast<double>(pixels) / (double(f) * f)); };
    int factor = std::clamp(lastFactor_[k], 1, kLargestFactor);
    while (factor < kLargestFactor && cost(factor) > budgetNs * kCoarserAbove) ++factor;
    while (factor > 1 && cost(factor - 1) <= budgetNs * kFinerBelow) --factor;
    return factor;
}

void LivePreview::request(const DisplayImage& source, MapKind kind, const MapSettings& settings, std::uint64_t edit) {
    auto job = std::make_unique<Job>();
    job->source = source;
    job->kind = kind;
    job->settings = settings;
    job->edit = edit;
    job->factor = factorFor(kind, static_cast<std::uint64_t>(source.width()) * static_cast<std::uint64_t>(source.height()));
    // Cancels the preview that runs now; it returns within one band of its work.
    job->token = generations_.next();
    job->proxies = proxies_;
    pending_ = std::move(job);
    if (!running_) start();
}

void LivePreview::start() {
    Job job = std::move(*pending_);
    pending_.reset();
    running_ = true;
    ++counts_.started;
    lastFactor_[static_cast<std::size_t>(index(job.kind))] = job.factor;
    QFuture<Outcome> baked = runInBackground(&thread_, [job = std::move(job)] { return bake(job); });
    whenDone(this, baked, [this](Outcome outcome) { finished(std::move(outcome)); });
}

void LivePreview::finished(Outcome outcome) {
    running_ = false;
    const auto k = static_cast<std::size_t>(index(outcome.job.kind));
    if (outcome.bakeNs > 0 && outcome.bakedPixels > 0) {
        // A running mean, so one slow frame (another program's burst) moves it only a little.
        const double measured = outcome.bakeNs / static_cast<double>(outcome.bakedPixels);
        nsPerPixel_[k] = nsPerPixel_[k] > 0 ? 0.7 * nsPerPixel_[k] + 0.3 * measured : measured;
    }
    const bool current = outcome.image && !outcome.job.token.cancelled() && outcome.job.edit > exactEdit_[k];
    if (current) {
        ++counts_.shown;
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
    pending_.reset();
    if (shown_) setShown(std::nullopt);
}

void LivePreview::forgetSource() {
    clear();
    proxies_ = std::make_shared<Proxies>();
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
        // Made whole even if this preview is cancelled meanwhile: the next one needs it.
        const Pixels pixels = job.proxies->of(job.source, job.factor);
        const MapSettings settings = settingsAtReduction(job.settings, job.factor);
        const auto began = std::chrono::steady_clock::now();
        const CancelScope scope(job.token);
        const std::optional<BakeResult> result =
            bakeMap(job.kind, pixels, settings, job.token);
        if (!result) return outcome;
        const Bytes bytes = mapBytes(job.kind, *result);
        outcome.image = imageFromRgba(bytes, pixels.width, pixels.height);
        outcome.bakeNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
        outcome.bakedPixels = static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height);
    } catch (const BakeCancelled&) {
        outcome.image.reset();
    } catch (...) {
        // Settings a bake refuses show no preview; the exact bake on release says why.
        qCDebug(lcPreview).noquote() << "Preview failed:" << currentExceptionText();
        outcome.image.reset();
    }
    return outcome;
}

}  // namespace corvane
