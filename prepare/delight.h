#pragma once

#include "prepare/source_planes.h"

namespace corvane {

/// Divides `strength` (0 to 1) of an estimate of the lighting out of the
/// colour. The estimate is built from the source itself: the broad fall-off
/// is a Gaussian low-pass of its luma (σ a tenth of the larger side, wrapping)
/// over the mean luma; the shading of its relief comes from the maps Corvane
/// bakes from it with their defaults, the occlusion map (a crevice is shaded
/// by half of what it hides) and the normal map's z. Each pixel's three
/// colours are multiplied by one gain, estimate^−strength, held within [1/4,
/// 4] and low enough that no colour rises above the pixel's alpha: ratios and
/// hues are kept. Strength 0 returns the planes as they are.
SourcePlanes delight(const SourcePlanes& planes, double strength);

}  // namespace corvane
