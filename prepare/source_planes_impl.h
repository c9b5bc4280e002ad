/*
 * Builds a picture's RGBA bytes, and its 16-bit words when asked for, from values a callable
 * supplies pixel by pixel. Each pixel is clamped, scaled and rounded once, and in the 16-bit case
 * the byte is derived from the finished word. The builders are finished into the result after the
 * parallel loop has filled them.
 */
#pragma once

// The template of source_planes.h: planes, or values made on the way, as pixels.

#include "pipeline/parallel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

template <class ValueAt>
SourcePixels pixelsOf(int width, int height, bool sixteenBit, const ValueAt& valueAt) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    ArrayBuilder<std::uint8_t> bytes(count * 4);
    std::optional<ArrayBuilder<std::uint16_t>> words;
    if (sixteenBit) words.emplace(count * 4);
    const double scale = sixteenBit ? 65535.0 : 255.0;
    parallelFor(count, 65536, [&](std::size_t begin, std::size_t end) {
        double values[4];
        for (std::size_t i = begin; i < end; ++i) {
            // The array is reused from pixel to pixel, so valueAt must set all four values; it
            // must also bear calls from several threads at once.
            valueAt(i, values);
            const double alpha = std::clamp(values[3], 0.0, 1.0);
            for (std::size_t c = 0; c < 4; ++c) {
                // Colour is premultiplied and may not exceed alpha: red 0.7 at alpha 0.5 becomes
                // 0.5, stored as 128 in 8 bits.
                const double value = c == 3 ? alpha : std::clamp(values[c], 0.0, alpha);
                // NaN cannot arise from the steps, but would become 0 here.
                const long sample = std::isnan(value) ? 0 : std::lround(value * scale);
                if (words) {
                    words->data()[4 * i + c] = static_cast<std::uint16_t>(sample);
                    // Adding 128 makes the integer division round to nearest: 128 gives 0, 129
                    // gives 1 and 65535 gives 255.
                    bytes.data()[4 * i + c] = static_cast<std::uint8_t>((sample + 128) / 257);
                } else {
                    bytes.data()[4 * i + c] = static_cast<std::uint8_t>(sample);
                }
            }
        }
    });
    SourcePixels pixels;
    pixels.rgba = std::move(bytes).finish();
    if (words) pixels.rgba16 = std::move(*words).finish();
    pixels.width = width;
    pixels.height = height;
    return pixels;
}

}  // namespace corvane
