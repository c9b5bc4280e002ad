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

/// The periodic component of each channel.
SourcePlanes periodicPart(const SourcePlanes& planes);

}  // namespace corvane
