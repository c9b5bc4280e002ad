/*
 * Converts a float field to a buffer of four bytes per value, and condenses RGBA8 pixels into 64
 * luma bins given as percentages of the fullest one. Both hand parallelFor lambdas that capture
 * locals by reference, so they need it to return only after its last task. The grey tasks write
 * straight into the shared output, while the histogram tasks count privately and merge under a
 * mutex.
 */
#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

#include <mutex>

namespace corvane {

Bytes fieldToGray(const Field& field) {
    const std::size_t n = field.size();
    ArrayBuilder<std::uint8_t> builder(4 * n);
    const float* in = field.data();
    std::uint8_t* out = builder.data();
    const auto& kernel = kernels::best();
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) { kernel.graySpan(in, out, begin, end); });
    return std::move(builder).finish();
}

std::array<int, 64> histogram(ByteView rgba) {
    constexpr std::size_t kStride = 16;  // every fourth pixel, running on across row ends
    const std::size_t length = rgba.size();
    // Rounds up so that a short tail still gives a sample: 20 bytes give 2, starting at bytes 0
    // and 16.
    const std::size_t samples = (length + kStride - 1) / kStride;
    // The last sample reads its green and blue, so the buffer must hold them.
    if (samples > 0) detail::requireLength(length, (samples - 1) * kStride + 3, "pixel buffer");

    std::array<std::int64_t, 64> counts{};
    std::mutex merge;
    parallelFor(samples, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        std::array<std::int64_t, 64> local{};
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = k * kStride;
            double v = detail::luma<double>(rgba[i], rgba[i + 1], rgba[i + 2]) * 63;
            if (v < 0) v = 0;
            else if (v > 63) v = 63;
            ++local[static_cast<std::size_t>(detail::roundHalfAway(v))];
        }
        std::lock_guard lock(merge);
        for (std::size_t bin = 0; bin < 64; ++bin) counts[bin] += local[bin];
    });

    // Starting at 1 keeps the division below defined when there are no samples; every bin is then
    // 0.
    std::int64_t fullest = 1;
    for (std::int64_t c : counts) fullest = std::max(fullest, c);
    fullest = std::min<std::int64_t>(fullest, std::int64_t{1} << 30);
    std::array<int, 64> percent{};
    for (std::size_t bin = 0; bin < 64; ++bin) {
        percent[bin] = static_cast<int>(detail::roundHalfAway(static_cast<double>(counts[bin] * 100) / static_cast<double>(fullest)));
    }
    return percent;
}

}  // namespace corvane
