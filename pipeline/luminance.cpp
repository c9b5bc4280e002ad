#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

namespace corvane {

Field luminance(ByteView rgba, int width, int height, bool invert) {
    const std::size_t n = detail::pixelCount(width, height);
    // The last pixel's alpha is never read, so a buffer may end right after its blue.
    if (n > 0) detail::requireLength(rgba.size(), 4 * (n - 1) + 3, "pixel buffer");

    ArrayBuilder<float> builder(n);
    float* out = builder.data();
    const std::uint8_t* px = rgba.data();
    // The kernel reads whole pixels; a buffer missing the last alpha leaves that pixel to the plain loop.
    const std::size_t whole = std::min(n, rgba.size() / 4);
    const auto& kernel = kernels::best();
    parallelFor(whole, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) { kernel.luminanceSpan(px, out, begin, end, invert); });
    for (std::size_t i = whole; i < n; ++i) {
        double x = detail::luma<double>(px[4 * i], px[4 * i + 1], px[4 * i + 2]);
        if (invert) x = 1 - x;
        out[i] = static_cast<float>(x);
    }
    return std::move(builder).finish();
}

}  // namespace corvane
