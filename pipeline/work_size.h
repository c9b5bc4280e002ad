#pragma once

// How the pipeline cuts its steps into parallel tasks: one rule for all of
// them, with a rough cost per pixel for the dearer steps. Internal to the pipeline.

#include <algorithm>
#include <cstddef>

namespace corvane::detail {

/// Pixels a task of the cheapest steps (luminance, levels, grey bytes) holds,
/// so that starting and joining it costs little beside its work.
inline constexpr std::size_t kPixelsPerTask = 65536;

/// How many times dearer per pixel than the cheapest steps a step is, roughly;
/// its tasks hold that many times fewer pixels.
enum class StepCost : std::size_t {
    perPixel = 1,    ///< one pass of arithmetic per pixel
    rowFilter = 4,   ///< the blur's passes and the normal map's slopes
    occlusion = 16,  ///< twelve taps per pixel
};

/// Pixels (or other items as cheap) per task of a step of this cost.
constexpr std::size_t pixelsPerTask(StepCost cost = StepCost::perPixel) {
    return kPixelsPerTask / static_cast<std::size_t>(cost);
}

/// Whole rows of `width` pixels per task of a step of this cost; at least one.
constexpr std::size_t rowsPerTask(int width, StepCost cost) {
    return width <= 0 ? 1 : std::max<std::size_t>(1, pixelsPerTask(cost) / static_cast<std::size_t>(width));
}

}  // namespace corvane::detail
