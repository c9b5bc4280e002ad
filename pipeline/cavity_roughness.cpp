/*
 * Derives the cavity and roughness maps from levelled height by running the span functions of
 * kernels::best() over bands of pixels in parallel. Cavity also needs the blurred field from
 * before the levels, while roughness reads the shaped field alone.
 */
#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

namespace corvane {

Field cavityFromHeight(const Field& shaped, const Field& blurred, const MapSettings& settings) {
    const std::size_t n = shaped.size();
    // The kernel reads both fields at the same indices, so a shorter blurred field would be read
    // past its end.
    detail::requireLength(blurred.size(), n, "blurred field");
    ArrayBuilder<float> builder(n);
    const float* s = shaped.data();
    const float* b = blurred.data();
    float* out = builder.data();
    const double strength = settings.heightStrength;
    const auto& kernel = kernels::best();
    // Where the levels lifted a value the map is light, where they lowered it, dark.
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) { kernel.cavitySpan(s, b, out, begin, end, strength); });
    return std::move(builder).finish();
}

Field roughnessFromHeight(const Field& shaped, const MapSettings& settings) {
    const std::size_t n = shaped.size();
    ArrayBuilder<float> builder(n);
    const float* s = shaped.data();
    float* out = builder.data();
    const double contrast = settings.contrast;
    // bakeChain shapes the height without inversion for this kind; inverting there too would apply
    // the setting twice.
    const bool followHeight = settings.invertHeight;
    const auto& kernel = kernels::best();
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        kernel.roughnessSpan(s, out, begin, end, contrast, followHeight);
    });
    return std::move(builder).finish();
}

}  // namespace corvane
