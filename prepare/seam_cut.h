#pragma once

#include "prepare/source_planes.h"

#include <vector>

namespace corvane {

/// How the detail across the wrap borders of planes whose low frequencies
/// already wrap (their periodic part) is mended. The planes shifted by half
/// their size wrap naturally at the borders, since there they hold the
/// image's middle; in a band about each border, of `blendWidth` × the size
/// in all, the shifted content replaces the image's own. Where the band gives
/// way to the image again, the boundary follows a minimum-error cut (dynamic
/// programming over the squared colour difference of the two, one column per
/// row, moving at most one pixel a row), feathered over five pixels across
/// it. Outside the bands every value is kept. Images below 16 pixels in
/// either direction are kept whole.
class SeamMend {
public:
    SeamMend(const SourcePlanes& planes, double blendWidth);

    /// How much of the shifted content (x + width / 2, y + height / 2) pixel (x, y) takes, 0 to 1.
    double weight(int x, int y) const;
    /// The mended values (R, G, B, A) at pixel i.
    void values(std::size_t i, double* out) const;

private:
    const SourcePlanes& planes_;
    int half_[2] = {0, 0};             ///< half the band across the column border, the row border
    std::vector<int> left_, right_;    ///< the cuts across the column border: offsets per row
    std::vector<int> top_, bottom_;    ///< and across the row border: offsets per column
};

/// The planes mended as SeamMend says.
SourcePlanes mendSeams(const SourcePlanes& planes, double blendWidth);

/// The same written straight as pixels (pixelsOf), without mended planes in between.
SourcePixels mendedPixels(const SourcePlanes& planes, double blendWidth);

}  // namespace corvane
