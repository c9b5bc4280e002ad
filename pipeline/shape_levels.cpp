/*
 * Builds the height field from source pixels: luminance, then blur, then a levels curve.
 * heightFromPixels accepts 8-bit or 16-bit input, and both forms run the same template, which ends
 * in shapeLevels. There the settings are turned into kernel parameters once, before parallelFor
 * splits the field into spans that the chosen kernel writes to a new array.
 */
#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

namespace corvane {

namespace {

kernels::Levels levelsOf(const MapSettings& s) {
    kernels::Levels levels{};
    levels.black = s.blackPoint;
    // A crossed or closed range would divide by zero or flip the ramp: use one grey step.
    levels.span = s.blackPoint >= s.whitePoint ? 1.0 / 255.0 : s.whitePoint - s.blackPoint;
    // Keeps the reciprocal below finite and positive: a gamma of 0 or less becomes 0.01, hence
    // exponent 100, while a gamma of 2 gives 0.5.
    const double gamma = s.midtoneGamma <= 0 ? 0.01 : s.midtoneGamma;
    levels.exponent = 1 / gamma;
    levels.detailScale = s.detailScale;
    levels.contrast = s.contrast;
    return levels;
}

}  // namespace

Field shapeLevels(const Field& field, const MapSettings& settings) {
    const kernels::Levels levels = levelsOf(settings);
    const std::size_t n = field.size();
    // The new array starts uninitialised, so the spans together must write all n values.
    ArrayBuilder<float> builder(n);
    const float* in = field.data();
    float* out = builder.data();
    const auto& kernel = kernels::best();
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) { kernel.shapeSpan(in, out, begin, end, levels); });
    return std::move(builder).finish();
}

namespace {

template <class View>
Field heightOf(View rgba, int width, int height, const MapSettings& settings) {
    // The luminance is released as soon as the blur has read it.
    const Field blurred =
        blurField(luminance(rgba, width, height, settings.invertHeight), width, height, settings.seamless, settings.blurRadius);
    // Levels come after the blur, so the curve acts on smoothed heights and its contrast is not
    // blurred away.
    return shapeLevels(blurred, settings);
}

}  // namespace

Field heightFromPixels(ByteView rgba, int width, int height, const MapSettings& settings) {
    return heightOf(rgba, width, height, settings);
}

Field heightFromPixels(WordView rgba, int width, int height, const MapSettings& settings) {
    return heightOf(rgba, width, height, settings);
}

}  // namespace corvane
