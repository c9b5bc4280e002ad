#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

/// One sample of the occlusion's horizon search: an offset and its length.
struct OcclusionSample {
    std::int64_t dx;
    std::int64_t dy;
    double dist;
};

inline constexpr int kOcclusionDirections = 12;

/// The kept samples of each of the 12 directions for a search radius, in the
/// order they were found. Raises std::invalid_argument for a radius that is
/// not finite or whose steps would not fit a 30-bit integer.
std::array<std::vector<OcclusionSample>, kOcclusionDirections> occlusionSamples(double searchRadius);

}  // namespace corvane
