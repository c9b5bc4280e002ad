/*
 * Shrinks an RGBA buffer by averaging square boxes of pixels, and scales the pixel-based settings
 * to match. Both overloads of reduceByBox go through one template, which validates its input,
 * sizes the output with reducedLength and shares out rows of boxes among tasks. Each task adds
 * source rows into per-box sums, then divides by the number of pixels the box really covers.
 */
#include "pipeline/proxy.h"

#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace corvane {

namespace {

template <class Channel>
SharedArray<Channel> reduce(std::span<const Channel> rgba, int width, int height, int factor) {
    // Checked before anything else because the factor is a divisor further down.
    if (factor < 1) throw std::invalid_argument("reduction factor must be at least 1");
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(rgba.size(), 4 * n, "pixel buffer");
    const auto w = static_cast<std::size_t>(width);
    const auto f = static_cast<std::size_t>(factor);
    const auto outW = static_cast<std::size_t>(reducedLength(width, factor));
    const auto outH = static_cast<std::size_t>(reducedLength(height, factor));
    ArrayBuilder<Channel> builder(outW * outH * 4);
    Channel* out = builder.data();
    const Channel* in = rgba.data();
    // Each task sums whole rows of boxes; a row of boxes reads `factor` source rows.
    const std::size_t grain = std::max<std::size_t>(1, detail::rowsPerTask(width, detail::StepCost::perPixel) / f);
    parallelFor(outH, grain, [&](std::size_t oy0, std::size_t oy1) {
        // One set of sums per task, so tasks share no writable state but the output, where each
        // fills its own rows. 64 bits leave room for large boxes of 16-bit values.
        std::vector<std::uint64_t> sums(outW * 4);
        for (std::size_t oy = oy0; oy < oy1; ++oy) {
            // The vector is reused from one row of boxes to the next, so the old totals must go
            // first.
            std::fill(sums.begin(), sums.end(), 0);
            const std::size_t y0 = oy * f;
            const std::size_t y1 = std::min(static_cast<std::size_t>(height), y0 + f);
            // Source rows are read whole, in memory order, with each row adding its part to all
            // boxes across.
            for (std::size_t y = y0; y < y1; ++y) {
                const Channel* row = in + y * w * 4;
                for (std::size_t ox = 0; ox < outW; ++ox) {
                    const std::size_t x1 = std::min(w, (ox + 1) * f);
                    std::uint64_t* sum = sums.data() + ox * 4;
                    for (std::size_t x = ox * f; x < x1; ++x) {
                        for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
                    }
                }
            }
            Channel* outRow = out + oy * outW * 4;
            for (std::size_t ox = 0; ox < outW; ++ox) {
                // Edge boxes cover fewer pixels, so the divisor is counted per box. With width 10
                // and factor 4 the third box spans columns 8 and 9; over 4 rows that is 8 pixels,
                // not 16.
                const std::uint64_t count = (y1 - y0) * (std::min(w, (ox + 1) * f) - ox * f);
                for (int c = 0; c < 4; ++c) {
                    // Sums are non-negative, so adding half the count rounds half away from zero.
                    outRow[ox * 4 + c] = static_cast<Channel>((sums[ox * 4 + c] + count / 2) / count);
                }
            }
        }
    });
    return std::move(builder).finish();
}

}  // namespace

int reducedLength(int size, int factor) {
    if (factor < 1) throw std::invalid_argument("reduction factor must be at least 1");
    // Subtracting first gives the ceiling without the overflow that size + factor - 1 could reach:
    // 10 by 4 gives 9 / 4 + 1 = 3, and 8 by 4 gives 2.
    return size <= 0 ? 0 : (size - 1) / factor + 1;
}

Bytes reduceByBox(ByteView rgba, int width, int height, int factor) { return reduce(rgba, width, height, factor); }

Words reduceByBox(WordView rgba, int width, int height, int factor) { return reduce(rgba, width, height, factor); }

MapSettings settingsAtReduction(const MapSettings& settings, int factor) {
    if (factor < 1) throw std::invalid_argument("reduction factor must be at least 1");
    MapSettings reduced = settings;
    const double f = factor;
    // A length of 20 source pixels spans only 5 pixels at factor 4.
    reduced.searchRadius = settings.searchRadius / f;
    reduced.blurRadius = settings.blurRadius / f;
    // Neighbouring reduced pixels lie `factor` source pixels apart, so the height step between
    // them grows by about that much; the division offsets it.
    reduced.slopeStrength = settings.slopeStrength / f;
    return reduced;
}

}  // namespace corvane
