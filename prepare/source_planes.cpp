#include "prepare/source_planes.h"

#include "pipeline/parallel.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::size_t kPixelsPerTask = 65536;

template <class Sample>
void readPlanes(std::span<const Sample> samples, double scale, SourcePlanes& planes) {
    parallelFor(planes.pixelCount(), kPixelsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                planes.channel[c][i] = static_cast<float>(static_cast<double>(samples[4 * i + c]) / scale);
            }
        }
    });
}

// round half away from zero of a value already clamped to [0, scale].
long roundedSample(double value) { return std::lround(value); }

}  // namespace

SourcePlanes planesOf(const SourcePixels& source) {
    SourcePlanes planes;
    planes.width = source.width;
    planes.height = source.height;
    planes.sixteenBit = source.rgba16.hasValue() && !source.rgba16.empty();
    for (std::vector<float>& plane : planes.channel) plane.resize(planes.pixelCount());
    if (planes.sixteenBit) {
        readPlanes(source.rgba16.view(), 65535.0, planes);
    } else {
        readPlanes(source.rgba.view(), 255.0, planes);
    }
    return planes;
}

SourcePixels pixelsOf(const SourcePlanes& planes) {
    const std::size_t count = planes.pixelCount();
    ArrayBuilder<std::uint8_t> bytes(count * 4);
    std::optional<ArrayBuilder<std::uint16_t>> words;
    if (planes.sixteenBit) words.emplace(count * 4);
    const double scale = planes.sixteenBit ? 65535.0 : 255.0;
    parallelFor(count, kPixelsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // NaN cannot arise from the steps, but would become 0 here.
            const double alpha = std::clamp(static_cast<double>(planes.channel[3][i]), 0.0, 1.0);
            for (std::size_t c = 0; c < 4; ++c) {
                const double value = c == 3 ? alpha : std::clamp(static_cast<double>(planes.channel[c][i]), 0.0, alpha);
                const long sample = std::isnan(value) ? 0 : roundedSample(value * scale);
                if (words) {
                    words->data()[4 * i + c] = static_cast<std::uint16_t>(sample);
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
    pixels.width = planes.width;
    pixels.height = planes.height;
    return pixels;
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
