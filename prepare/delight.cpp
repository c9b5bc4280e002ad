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
// The longest side the lighting is estimated at.
constexpr int kEstimateSide = 1024;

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

// The lighting at each pixel over the mean lighting: the broad fall-off
// times the relief's shading. Empty when the planes are black.
std::vector<float> shadingOf(const SourcePlanes& planes, double pixelsPerSample) {
    const int w = planes.width;
    const int h = planes.height;
    const std::size_t count = planes.pixelCount();
    const std::vector<float> luma = lumaOf(planes);
    const double meanLuma = meanOf(luma);
    if (!(meanLuma > 0)) return {};  // black: nothing lit
    const std::vector<float> broad = lowPass(luma, w, h, kFallOffSigma * std::max(w, h));

    // The relief's shading, from the maps of the source as it stands (their
    // radii in the pixels of these planes).
    const SourcePixels pixels = pixelsOf(planes);
    MapSettings aoSettings = MapSettings::defaults(MapKind::ao);
    aoSettings.searchRadius /= pixelsPerSample;
    aoSettings.blurRadius /= pixelsPerSample;
    MapSettings normalSettings = MapSettings::defaults(MapKind::normal);
    normalSettings.blurRadius /= pixelsPerSample;
    const BakeResult occlusion = bakeMap(MapKind::ao, pixels, aoSettings);
    const BakeResult normals = bakeMap(MapKind::normal, pixels, normalSettings);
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
    std::vector<float> shade(count);
    parallelFor(count, 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double fallOff = std::max(1e-3, static_cast<double>(broad[i]) / meanLuma);
            shade[i] = static_cast<float>(fallOff * (meanRelief > 0 ? relief[i] / meanRelief : 1.0));
        }
    });
    return shade;
}

// The planes averaged over boxes of factor × factor pixels (the last boxes
// of a row or column hold what is left).
SourcePlanes reduced(const SourcePlanes& planes, int factor) {
    SourcePlanes small;
    small.width = (planes.width + factor - 1) / factor;
    small.height = (planes.height + factor - 1) / factor;
    small.sixteenBit = planes.sixteenBit;
    for (std::size_t c = 0; c < planes.planeCount(); ++c) small.channel[c].resize(small.pixelCount());
    parallelFor(static_cast<std::size_t>(small.height), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t sy = begin; sy < end; ++sy) {
            for (int sx = 0; sx < small.width; ++sx) {
                const int x0 = sx * factor;
                const int y0 = static_cast<int>(sy) * factor;
                const int x1 = std::min(planes.width, x0 + factor);
                const int y1 = std::min(planes.height, y0 + factor);
                for (std::size_t c = 0; c < planes.planeCount(); ++c) {
                    double sum = 0;
                    for (int y = y0; y < y1; ++y) {
                        for (int x = x0; x < x1; ++x) sum += planes.channel[c][static_cast<std::size_t>(y) * planes.width + x];
                    }
                    small.channel[c][sy * small.width + sx] = static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
                }
            }
        }
    });
    return small;
}

// `small` (of the reduced planes) at each pixel of the full size, bilinear,
// wrapping as the source is taken to tile.
std::vector<float> enlarged(const std::vector<float>& small, int smallWidth, int smallHeight, int width, int height, int factor) {
    std::vector<float> full(static_cast<std::size_t>(width) * height);
    const auto at = [&](int x, int y) {
        x = ((x % smallWidth) + smallWidth) % smallWidth;
        y = ((y % smallHeight) + smallHeight) % smallHeight;
        return static_cast<double>(small[static_cast<std::size_t>(y) * smallWidth + x]);
    };
    parallelFor(static_cast<std::size_t>(height), 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            const double fy = (static_cast<double>(y) + 0.5) / factor - 0.5;
            const int y0 = static_cast<int>(std::floor(fy));
            const double ty = fy - y0;
            for (int x = 0; x < width; ++x) {
                const double fx = (x + 0.5) / factor - 0.5;
                const int x0 = static_cast<int>(std::floor(fx));
                const double tx = fx - x0;
                const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
                const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
                full[y * width + x] = static_cast<float>(top + (bottom - top) * ty);
            }
        }
    });
    return full;
}

}  // namespace

SourcePlanes delight(const SourcePlanes& planes, double strength) {
    if (!(strength > 0) || planes.pixelCount() == 0) return planes;
    const std::size_t count = planes.pixelCount();
    // The lighting is estimated at about a thousand pixels a side at most:
    // it varies slowly, and the maps of a 4096² source would take seconds.
    const int factor = (std::max(planes.width, planes.height) + kEstimateSide - 1) / kEstimateSide;
    std::vector<float> shade;
    if (factor <= 1) {
        shade = shadingOf(planes, 1);
    } else {
        const SourcePlanes small = reduced(planes, factor);
        const std::vector<float> smallShade = shadingOf(small, factor);
        if (!smallShade.empty()) shade = enlarged(smallShade, small.width, small.height, planes.width, planes.height, factor);
    }
    if (shade.empty()) return planes;

    SourcePlanes delit = planes;
    parallelFor(count, 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            double gain = std::clamp(std::pow(std::max(1e-3, static_cast<double>(shade[i])), -strength), kLeastGain, kMostGain);
            const double alpha = planes.alpha(i);
            const double brightest = std::max({planes.channel[0][i], planes.channel[1][i], planes.channel[2][i]});
            if (brightest * gain > alpha) gain = brightest > 0 ? alpha / brightest : gain;
            for (std::size_t c = 0; c < 3; ++c) delit.channel[c][i] = static_cast<float>(planes.channel[c][i] * gain);
        }
    });
    return delit;
}

}  // namespace corvane
