#pragma once
// Occlusion previews true to the exact map. A source reduced by box loses the
// fine relief the horizon search sees, so a bake of it reads far lighter
// than the map. A preview instead runs the exact search at one pixel of each
// factor × factor box of the full source, or, when only the intensity moves
// (which changes no horizon), rescales the exact map on show.

#include "pipeline/map_pipeline.h"
#include "pipeline/map_settings.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

/// The occlusion map on show: its grey bytes (one per pixel) and the
/// settings it was baked with.
struct ExactOcclusion {
    Bytes grey;
    int width = 0;
    int height = 0;
    MapSettings bakedWith;
};

/// True when `a` and `b` give the same horizons: at most the intensity differs.
bool sameHorizons(const MapSettings& a, const MapSettings& b);

/// The exact occlusion map on show, ready to be rescaled to another
/// intensity at any reduction. Its reduced forms are made on the preview
/// thread the first time they are asked for, and kept.
class ExactOcclusionAnchor {
public:
    explicit ExactOcclusionAnchor(ExactOcclusion exact) : exact_(std::move(exact)) {}
    const ExactOcclusion& exact() const { return exact_; }

    /// Whether `settings` differ from the exact map's at most in intensity,
    /// and the map was baked with some darkening to rescale.
    bool serves(const MapSettings& settings) const;
    /// The map at `settings`' intensity, box-reduced by `factor`: each box's
    /// mean occluded fraction, (1 − ao) / intensity of the map, times the new
    /// intensity. Where the map clamped to black the least fraction that
    /// clamps is taken.
    Field rescaled(int factor, const MapSettings& settings);

private:
    ExactOcclusion exact_;
    std::mutex mutex_;
    std::map<int, std::vector<double>> fractionByFactor_;
};

}  // namespace corvane
