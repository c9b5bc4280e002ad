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
// some pairs. Float samples (float TIFF) are data: each is clamped to [0, 1],
// × 255 and rounded half away from zero before the premultiplication.

#include "pipeline/shared_array.h"

#include <QImage>

#include <cstdint>

namespace corvane {

/// round(c · a / 255) for 8-bit c and a: exact for all 65,536 pairs.
constexpr std::uint8_t premultiplyChannel(unsigned colour, unsigned alpha) {
    const unsigned t = colour * alpha + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

/// round(c · a / 65535) for 16-bit c and a: c · a / 65535 never falls on a
/// half either, so adding 32767 before the division rounds to nearest.
constexpr std::uint16_t premultiplyChannel16(std::uint32_t colour, std::uint32_t alpha) {
    return static_cast<std::uint16_t>((colour * alpha + 32767u) / 65535u);
}

/// A float sample as data: clamped to [0, 1], × 255, rounded half away from
/// zero with the fraction taken exactly; NaN is 0. For Radiance HDR and float
/// TIFF; a 64-bit sample is given as the double it is, never rounded to a
/// float first (which would move values just below a half-way point up a level).
inline std::uint8_t eightBitsOfFloat(double value) {
    const double v = value > 0 ? (value < 1 ? value : 1.0) : 0.0;
    const double scaled = v * 255;
    const auto whole = static_cast<unsigned>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - whole >= 0.5 ? 1 : 0));
}

/// round(v / 257) for a 16-bit v: exact for all 65,536 values.
constexpr std::uint8_t eightBitsOf(std::uint16_t value) { return static_cast<std::uint8_t>((value + 128u) / 257u); }

/// The frame's pixels as premultiplied RGBA8 (rows top to bottom, width × 4
/// bytes each) by the rule above. Raises std::bad_alloc when memory runs out.
Bytes premultipliedRgba8(const QImage& frame);

/// True for the frames whose every channel has 16 bits (16-bit PNG, TIFF and
/// PSD, grey or colour): their bake reads premultipliedRgba16.
bool hasSixteenBitChannels(QImage::Format format);

/// The frame's pixels as RGBA16, colour premultiplied at 16 bits: every
/// colour channel c becomes round(c · a / 65535). A frame its decoder already
/// premultiplied keeps its colour as given. Raises std::bad_alloc.
Words premultipliedRgba16(const QImage& frame);

}  // namespace corvane
