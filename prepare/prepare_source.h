#pragma once

// The steps on a source before any map is baked from it, shared by the window
// and corvane-bake: make tileable, then de-light (source_settings.h). With
// both off nothing is computed and the source's own arrays are handed on.
// Results are the same to the bit on every run and for every thread count.

#include "pipeline/map_pipeline.h"
#include "pipeline/source_settings.h"
#include "prepare/seam_score.h"

#include <memory>
#include <mutex>
#include <optional>

namespace corvane {

/// A source made ready for its bakes.
struct PreparedSource {
    SourcePixels pixels;             ///< what every map and the base colour file are made from
    std::optional<SeamScores> seam;  ///< when made tileable: the seam score before and after
};

/// A source scoring at most this is taken as already tiling: making it
/// tileable leaves it as it is, so the step does nothing to what tiles
/// (its own output included).
inline constexpr double kTilesAlready = 1.5;

/// Keeps the periodic part of the last source prepared, which depends on the
/// source alone: a change of the blend width or the de-light strength
/// recomputes only what follows it. Any thread may use it.
class PreparationCache {
public:
    struct Entry;
    std::shared_ptr<const Entry> find(const SourcePixels& source) const;
    void keep(std::shared_ptr<const Entry> entry);
    void clear();

private:
    mutable std::mutex lock_;
    std::shared_ptr<const Entry> entry_;
};

/// The source as `settings` prepare it. Making it tileable never leaves the
/// seam score higher than it was: a mend that does not lower it is dropped
/// and the source kept (its score after is then its score before). Raises std::bad_alloc when memory
/// runs out; a cancelled token (cancel.h) stops it at the next band.
PreparedSource prepareSource(const SourcePixels& source, const SourceSettings& settings, PreparationCache* cache = nullptr);

}  // namespace corvane
