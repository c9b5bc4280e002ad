#pragma once

// How a decoded frame becomes the source bytes that every map is baked from.
//
// Each pixel becomes R, G, B, A at 8 bits, colour premultiplied by alpha:
// every colour channel c becomes round(c · a / 255) for its pixel's alpha a,
// rounded to nearest exactly (c · a / 255 never falls on a half). A channel
// wider than 8 bits, alpha included, is first reduced to 8 bits: a 16-bit
// value v becomes round(v / 257). A frame whose decoder already premultiplied
// it keeps its colour as given, reduced to 8 bits in the same way. These are
// our own integer formulas, not Qt's conversions, which are off by one for
// some pairs.

#include "pipeline/shared_array.h"

#include <QImage>

#include <cstdint>

namespace corvane {

/// round(c · a / 255) for 8-bit c and a: exact for all 65,536 pairs.
constexpr std::uint8_t premultiplyChannel(unsigned colour, unsigned alpha) {
    const unsigned t = colour * alpha + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

/// round(v / 257) for a 16-bit v: exact for all 65,536 values.
constexpr std::uint8_t eightBitsOf(std::uint16_t value) { return static_cast<std::uint8_t>((value + 128u) / 257u); }

/// The frame's pixels as premultiplied RGBA8 (rows top to bottom, width × 4
/// bytes each) by the rule above. Raises std::bad_alloc when memory runs out.
Bytes premultipliedRgba8(const QImage& frame);

}  // namespace corvane
