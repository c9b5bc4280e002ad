#pragma once

#include "prepare/source_planes.h"

namespace corvane {

/// Mends the detail across the wrap borders of planes whose low frequencies
/// already wrap (their periodic part). The planes shifted by half their size
/// wrap naturally at the borders, since there they hold the image's middle;
/// in a band about each border, of `blendWidth` × the size in all, the shifted
/// content replaces the image's own. Where the band gives way to the image
/// again, the boundary follows a minimum-error cut (dynamic programming over
/// the squared colour difference of the two, one column per row, moving at
/// most one pixel a row), feathered over five pixels. Outside the bands every
/// value is kept. Images below 16 pixels in either direction are returned as they are.
SourcePlanes mendSeams(const SourcePlanes& planes, double blendWidth);

}  // namespace corvane
