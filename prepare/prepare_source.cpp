#include "prepare/prepare_source.h"

#include "prepare/delight.h"
#include "prepare/periodic_part.h"
#include "prepare/seam_cut.h"
#include "prepare/source_planes.h"

namespace corvane {

struct PreparationCache::Entry {
    Bytes rgba;    // the source it was made from, by identity
    Words rgba16;
    double seamBefore = 1;
    std::optional<SourcePlanes> periodic;  // none: the source already tiles
};

std::shared_ptr<const PreparationCache::Entry> PreparationCache::find(const SourcePixels& source) const {
    const std::lock_guard lock(lock_);
    if (entry_ && entry_->rgba.isSameArray(source.rgba) && entry_->rgba16.isSameArray(source.rgba16)) return entry_;
    return nullptr;
}

void PreparationCache::keep(std::shared_ptr<const Entry> entry) {
    const std::lock_guard lock(lock_);
    entry_ = std::move(entry);
}

void PreparationCache::clear() { keep(nullptr); }

namespace {

std::shared_ptr<const PreparationCache::Entry> periodicEntry(const SourcePixels& source, const SourcePlanes& planes) {
    auto entry = std::make_shared<PreparationCache::Entry>();
    entry->rgba = source.rgba;
    entry->rgba16 = source.rgba16;
    entry->seamBefore = seamScore(planes);
    if (entry->seamBefore > kTilesAlready) entry->periodic = periodicPart(planes);
    return entry;
}

}  // namespace

PreparedSource prepareSource(const SourcePixels& source, const SourceSettings& settings, PreparationCache* cache) {
    if (!settings.changesPixels() || source.width <= 0 || source.height <= 0) return {source, std::nullopt};
    std::optional<SourcePlanes> planes;
    const auto ownPlanes = [&]() -> const SourcePlanes& {
        if (!planes) planes = planesOf(source);
        return *planes;
    };
    std::optional<SeamScores> seam;
    SourcePlanes prepared;
    if (settings.makeTileable) {
        std::shared_ptr<const PreparationCache::Entry> entry = cache ? cache->find(source) : nullptr;
        if (!entry) {
            entry = periodicEntry(source, ownPlanes());
            if (cache) cache->keep(entry);
        }
        seam = SeamScores{entry->seamBefore, entry->seamBefore};
        // What already tiles and is not de-lit is baked from its own bytes.
        if (!entry->periodic && !(settings.delight > 0)) return {source, seam};
        if (entry->periodic && !(settings.delight > 0)) {
            // Mended as the pixels are written: no mended planes in between.
            SourcePixels pixels = mendedPixels(*entry->periodic, settings.blendWidth);
            seam->after = seamScore(lumaOf(pixels), pixels.width, pixels.height);
            // A mend that leaves the seams no less visible (a weave whose period
            // half the size breaks) is not kept: the step never makes them worse.
            if (seam->after >= seam->before) return {source, SeamScores{seam->before, seam->before}};
            return {std::move(pixels), seam};
        }
        prepared = entry->periodic ? mendSeams(*entry->periodic, settings.blendWidth) : ownPlanes();
        if (entry->periodic && seamScore(prepared) >= seam->before) prepared = ownPlanes();
    } else {
        prepared = ownPlanes();
    }
    prepared = delight(prepared, settings.delight);
    SourcePixels pixels = pixelsOf(prepared);
    // Scored as it will be baked: rounded to its samples.
    if (seam) seam->after = seamScore(lumaOf(pixels), pixels.width, pixels.height);
    return {std::move(pixels), seam};
}

}  // namespace corvane
