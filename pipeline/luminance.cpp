#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

namespace corvane {

namespace {

// The one loop for both depths: the kernel over whole pixels, the plain form
// for a last pixel whose alpha is missing.
template <class Channel, class Span, class Luma>
Field luminanceOf(std::span<const Channel> rgba, int width, int height, bool invert, Span span, Luma luma) {
    const std::size_t n = detail::pixelCount(width, height);
    // The last pixel's alpha is never read, so a buffer may end right after its blue.
    if (n > 0) detail::requireLength(rgba.size(), 4 * (n - 1) + 3, "pixel buffer");

    ArrayBuilder<float> builder(n);
    float* out = builder.data();
    const Channel* px = rgba.data();
    const std::size_t whole = std::min(n, rgba.size() / 4);
    parallelFor(whole, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) { span(px, out, begin, end, invert); });
    for (std::size_t i = whole; i < n; ++i) {
        double x = luma(px[4 * i], px[4 * i + 1], px[4 * i + 2]);
        if (invert) x = 1 - x;
        out[i] = static_cast<float>(x);
    }
    return std::move(builder).finish();
}

}  // namespace

Field luminance(ByteView rgba, int width, int height, bool invert) {
    return luminanceOf(rgba, width, height, invert, kernels::best().luminanceSpan,
                       [](double r, double g, double b) { return detail::luma<double>(r, g, b); });
}

Field luminance(WordView rgba, int width, int height, bool invert) {
    return luminanceOf(rgba, width, height, invert, kernels::best().luminance16Span,
                       [](double r, double g, double b) { return detail::luma16<double>(r, g, b); });
}

}  // namespace corvane
