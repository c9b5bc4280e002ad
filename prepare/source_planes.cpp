/*
 * Turns interleaved RGBA samples into planes of floats and back, and computes luma from either
 * form. Each conversion picks the 16-bit samples when the source has them, else the 8-bit ones,
 * and passes the matching full-scale value on to one shared template. The way back hands the
 * planes, pixel by pixel, to the pixelsOf template. The loops split the pixels into ranges that
 * write separate elements, so their order does not matter.
 */
#include "prepare/source_planes.h"

#include "pipeline/parallel.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::size_t kPixelsPerTask = 65536;

template <class Sample>
void readPlanes(std::span<const Sample> samples, double scale, SourcePlanes& planes) {
    const std::size_t count = planes.pixelCount();
    bool opaque = true;
    // Opaque means each alpha sample equals full scale, 255 or 65535; the scan stops at the first
    // that does not.
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = samples[4 * i + 3] == scale;
    // Sizes must be settled before the parallel loop: planeCount() tells three planes from four by
    // whether the alpha plane is empty, and resizing there would move memory other ranges write
    // to.
    for (std::size_t c = 0; c < (opaque ? 3u : 4u); ++c) planes.channel[c].resize(count);
    parallelFor(count, kPixelsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t c = 0; c < planes.planeCount(); ++c) {
                planes.channel[c][i] = static_cast<float>(static_cast<double>(samples[4 * i + c]) / scale);
            }
        }
    });
}

}  // namespace

SourcePlanes planesOf(const SourcePixels& source) {
    SourcePlanes planes;
    planes.width = source.width;
    planes.height = source.height;
    planes.sixteenBit = source.rgba16.hasValue() && !source.rgba16.empty();
    if (planes.sixteenBit) {
        readPlanes(source.rgba16.view(), 65535.0, planes);
    } else {
        readPlanes(source.rgba.view(), 255.0, planes);
    }
    return planes;
}

SourcePixels pixelsOf(const SourcePlanes& planes) {
    return pixelsOf(planes.width, planes.height, planes.sixteenBit, [&](std::size_t i, double* values) {
        for (std::size_t c = 0; c < 3; ++c) values[c] = planes.channel[c][i];
        // alpha() gives 1 for an opaque source, whose fourth plane has no elements to index.
        values[3] = planes.alpha(i);
    });
}

std::vector<float> lumaOf(const SourcePlanes& planes) {
    std::vector<float> luma(planes.pixelCount());
    parallelFor(luma.size(), kPixelsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double r = planes.channel[0][i];
            const double g = planes.channel[1][i];
            const double b = planes.channel[2][i];
            luma[i] = static_cast<float>((r * 0.2126 + g * 0.7152) + b * 0.0722);
        }
    });
    return luma;
}

}  // namespace corvane

namespace corvane {

namespace {

template <class Sample>
std::vector<float> lumaOfSamples(std::span<const Sample> samples, double scale) {
    // The pixel count comes from the samples, four to a pixel, and not from the width and height.
    std::vector<float> luma(samples.size() / 4);
    parallelFor(luma.size(), kPixelsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // The division stays in double here, while planes were already rounded to float, so
            // the two lumaOf results can differ in the last bits.
            const double r = samples[4 * i] / scale;
            const double g = samples[4 * i + 1] / scale;
            const double b = samples[4 * i + 2] / scale;
            luma[i] = static_cast<float>((r * 0.2126 + g * 0.7152) + b * 0.0722);
        }
    });
    return luma;
}

}  // namespace

std::vector<float> lumaOf(const SourcePixels& pixels) {
    if (pixels.rgba16.hasValue() && !pixels.rgba16.empty()) return lumaOfSamples(pixels.rgba16.view(), 65535.0);
    return lumaOfSamples(pixels.rgba.view(), 255.0);
}

}  // namespace corvane
