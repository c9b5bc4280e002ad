#include "prepare/delight.h"

#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "spectral/real_fourier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr double kFallOffSigma = 0.1;  // of the larger side
constexpr double kOcclusionShare = 0.5;
constexpr double kLeastGain = 0.25;
constexpr double kMostGain = 4;

// The mean of values, summed row by row in order so it is the same whatever the threads.
double meanOf(const std::vector<float>& values) {
    double sum = 0;
    for (const float v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::vector<float> lowPass(const std::vector<float>& plane, int width, int height, double sigma) {
    const RealFourier2d fourier(width, height);
    RealFourier2d::Spectrum spectrum = fourier.forward(std::vector<double>(plane.begin(), plane.end()));
    const auto sw = static_cast<std::size_t>(fourier.spectrumWidth());
    const auto h = static_cast<std::size_t>(height);
    const double factor = -2 * std::numbers::pi * std::numbers::pi * sigma * sigma;
    parallelFor(h, std::max<std::size_t>(1, 65536 / sw), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            // Frequencies above half the height are the negative ones.
            const double fy = static_cast<double>(r <= h / 2 ? r : h - r) / static_cast<double>(height);
            for (std::size_t q = 0; q < sw; ++q) {
                const double fx = static_cast<double>(q) / static_cast<double>(width);
                spectrum[r * sw + q] *= std::exp(factor * (fx * fx + fy * fy));
            }
        }
    });
    const std::vector<double> smooth = fourier.inverse(std::move(spectrum));
    return {smooth.begin(), smooth.end()};
}

}  // namespace

SourcePlanes delight(const SourcePlanes& planes, double strength) {
    if (!(strength > 0) || planes.pixelCount() == 0) return planes;
    const int w = planes.width;
    const int h = planes.height;
    const std::size_t count = planes.pixelCount();

    const std::vector<float> luma = lumaOf(planes);
    const double meanLuma = meanOf(luma);
    if (!(meanLuma > 0)) return planes;  // black: nothing lit
    const std::vector<float> broad = lowPass(luma, w, h, kFallOffSigma * std::max(w, h));

    // The relief's shading, from the maps of the source as it stands.
    const SourcePixels pixels = pixelsOf(planes);
    const BakeResult occlusion = bakeMap(MapKind::ao, pixels, MapSettings::defaults(MapKind::ao));
    const BakeResult normals = bakeMap(MapKind::normal, pixels, MapSettings::defaults(MapKind::normal));
    const Field& ao = occlusion.field();
    const Bytes& normal = normals.rgba();
    std::vector<float> relief(count);
    parallelFor(count, 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double z = std::max(0.05, normal[4 * i + 2] / 255.0 * 2 - 1);
            relief[i] = static_cast<float>(((1 - kOcclusionShare) + kOcclusionShare * std::clamp(static_cast<double>(ao[i]), 0.0, 1.0)) * z);
        }
    });
    const double meanRelief = meanOf(relief);

    SourcePlanes delit = planes;
    parallelFor(count, 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double fallOff = std::max(1e-3, static_cast<double>(broad[i]) / meanLuma);
            const double shade = fallOff * (meanRelief > 0 ? relief[i] / meanRelief : 1.0);
            double gain = std::clamp(std::pow(shade, -strength), kLeastGain, kMostGain);
            const double alpha = planes.alpha(i);
            const double brightest = std::max({planes.channel[0][i], planes.channel[1][i], planes.channel[2][i]});
            if (brightest * gain > alpha) gain = brightest > 0 ? alpha / brightest : gain;
            for (std::size_t c = 0; c < 3; ++c) delit.channel[c][i] = static_cast<float>(planes.channel[c][i] * gain);
        }
    });
    return delit;
}

}  // namespace corvane
