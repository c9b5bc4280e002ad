#pragma once

// A source as four planes of floats, the form the steps before a bake work
// in: R, G, B, A from 0 to 1 (colour premultiplied, as the bake reads it),
// at the precision of the source's own samples.

#include "pipeline/map_pipeline.h"

#include <array>
#include <vector>

namespace corvane {

struct SourcePlanes {
    int width = 0;
    int height = 0;
    bool sixteenBit = false;  ///< read from 16-bit samples, written back to them
    /// R, G, B, A; width × height each, except that an opaque source has no
    /// alpha plane (its alpha is 1 everywhere): most textures are, and the
    /// steps then move a quarter less memory.
    std::array<std::vector<float>, 4> channel;

    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    bool opaque() const { return channel[3].empty(); }
    double alpha(std::size_t i) const { return opaque() ? 1.0 : static_cast<double>(channel[3][i]); }
    /// The planes there are: three for an opaque source, else four.
    std::size_t planeCount() const { return opaque() ? 3 : 4; }
};

/// The source's samples over 255 (or 65535 for a 16-bit source).
SourcePlanes planesOf(const SourcePixels& source);

/// The planes as pixels: each colour clamped to [0, its alpha] and alpha to
/// [0, 1], × 255 (or 65535) rounded half away from zero; a 16-bit source gets
/// its RGBA8 bytes too, each word's round(v / 257), as the decoder makes them.
SourcePixels pixelsOf(const SourcePlanes& planes);

/// The same of the values `valueAt(pixel, double values[4])` puts in
/// `values` (R, G, B, A), for a step that makes its values as they are written.
template <class ValueAt>
SourcePixels pixelsOf(int width, int height, bool sixteenBit, const ValueAt& valueAt);

/// Rec. 709 luma of each pixel, ((R × 0.2126 + G × 0.7152) + B × 0.0722).
std::vector<float> lumaOf(const SourcePlanes& planes);
/// The same of pixels as they are baked: their 16-bit samples when they have them.
std::vector<float> lumaOf(const SourcePixels& pixels);

}  // namespace corvane

#include "prepare/source_planes_impl.h"
