#pragma once

#include "prepare/source_planes.h"

#include <vector>

namespace corvane {

/// The periodic component of a plane (Moisan's periodic-plus-smooth
/// decomposition): the plane minus the smooth field s whose periodic discrete
/// Laplacian equals the jumps across the plane's wrap borders. It keeps the
/// detail and the mean, and loses what makes the left edge differ from the
/// right and the top from the bottom at low frequencies (a lighting ramp
/// becomes flat). A plane without jumps at its borders (a constant alpha) is
/// returned as it is, without any transform.
std::vector<float> periodicPart(const std::vector<float>& plane, int width, int height);

/// The planes with the periodic component of their luma in place of their
/// luma: each pixel's three colours multiplied by one gain, periodic luma over
/// luma (held within [1/4, 4]; 1 where the luma is 0), so the light's jump
/// at the borders goes and no hue changes (a per-channel decomposition would
/// tint a grey mortar under warm light). Alpha, which has no hue, gets its
/// own periodic component. One transform pair for the luma, one more for an
/// alpha that jumps at the borders.
SourcePlanes periodicPart(const SourcePlanes& planes);

}  // namespace corvane
