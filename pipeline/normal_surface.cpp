/*
 * Converts normal-map pixels to unit vectors and back. The decoders differ only in the small
 * reader they hand to decodeWith, which checks sizes, allocates and runs the parallel loop, while
 * unitNormal applies the vector rules. Bands write disjoint pixels, so they share the output
 * without a lock. Decoding mirrors DirectX's y, so encoding for DirectX has to mirror it again.
 */
#include "pipeline/normal_surface.h"

#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

struct Vector {
    double x, y, z;
};

constexpr Vector kFlat{0, 0, 1};

// One vector from its channels read as 0..1; the rules of decodeNormals.
Vector unitNormal(double r, double g, double b, bool directX) {
    Vector v{2 * r - 1, 2 * g - 1, 2 * b - 1};
    const double length = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    // Written as a negated comparison so that a NaN length also ends up flat.
    if (!(length > 1e-6) || !std::isfinite(length)) return kFlat;
    v = {v.x / length, v.y / length, v.z / length};
    if (v.z < kLeastNormalZ) {
        const double across = std::sqrt(v.x * v.x + v.y * v.y);
        if (!(across > 0)) return kFlat;  // straight into the surface: no direction to tilt towards
        // Gives x and y together the length that z leaves over, keeping their direction: (0.6, 0,
        // −0.8) becomes about (0.9987, 0, 0.05).
        const double scale = std::sqrt(1 - kLeastNormalZ * kLeastNormalZ) / across;
        v = {v.x * scale, v.y * scale, kLeastNormalZ};
    }
    if (directX) v.y = -v.y;
    return v;
}

bool directXOf(SourceKind kind) {
    if (!isNormalMap(kind)) throw std::invalid_argument("an image source has no normal vectors");
    return kind == SourceKind::normalDx;
}

// `channels(i, r, g, b)` gives pixel i's colour as 0..1 and false for a pixel with no coverage.
template <class Channels>
SurfaceNormals decodeWith(std::size_t available, int width, int height, SourceKind kind, Channels channels) {
    // Comes first, so an image source is refused before anything is allocated.
    const bool directX = directXOf(kind);
    const std::size_t n = detail::pixelCount(width, height);
    // Counts channel values, not pixels; a longer input is accepted and its tail ignored.
    // pixelCount keeps n within a quarter of the size range, so 4 * n cannot overflow.
    detail::requireLength(available, 4 * n, "pixels");
    ArrayBuilder<float> builder(3 * n);
    float* out = builder.data();
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            double r = 0, g = 0, b = 0;
            const Vector v = channels(i, r, g, b) ? unitNormal(r, g, b, directX) : kFlat;
            out[3 * i] = static_cast<float>(v.x);
            out[3 * i + 1] = static_cast<float>(v.y);
            out[3 * i + 2] = static_cast<float>(v.z);
        }
    });
    return {std::move(builder).finish(), width, height};
}

// Premultiplied integers: the straight colour is c / a, the full scale cancelling out.
template <class Sample>
SurfaceNormals decodePremultiplied(std::span<const Sample> rgba, int width, int height, SourceKind kind) {
    return decodeWith(rgba.size(), width, height, kind, [&](std::size_t i, double& r, double& g, double& b) {
        // Held as a double so that the divisions below are not integer ones: 64 at alpha 128 gives
        // 0.5, a component of 0. Zero alpha must leave before them.
        const double a = rgba[4 * i + 3];
        if (a == 0) return false;
        r = rgba[4 * i] / a;
        g = rgba[4 * i + 1] / a;
        b = rgba[4 * i + 2] / a;
        return true;
    });
}

}  // namespace

SurfaceNormals decodeNormals(ByteView rgba, int width, int height, SourceKind kind) {
    return decodePremultiplied(rgba, width, height, kind);
}

SurfaceNormals decodeNormals(WordView rgba, int width, int height, SourceKind kind) {
    return decodePremultiplied(rgba, width, height, kind);
}

SurfaceNormals decodeNormals(std::span<const float> rgba, int width, int height, SourceKind kind) {
    return decodeWith(rgba.size(), width, height, kind, [&](std::size_t i, double& r, double& g, double& b) {
        // NaN and negative alpha count as no coverage too. The colour is already straight, so
        // alpha is only tested, never divided by.
        if (!(rgba[4 * i + 3] > 0)) return false;
        r = rgba[4 * i];
        g = rgba[4 * i + 1];
        b = rgba[4 * i + 2];
        return true;
    });
}

Bytes encodeNormals(const SurfaceNormals& normals, bool directXGreen) {
    const std::size_t n = detail::pixelCount(normals.width, normals.height);
    detail::requireLength(normals.xyz.size(), 3 * n, "normals");
    ArrayBuilder<std::uint8_t> builder(4 * n);
    std::uint8_t* out = builder.data();
    const float* xyz = normals.xyz.data();
    parallelFor(n, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double x = xyz[3 * i];
            const double y = directXGreen ? -static_cast<double>(xyz[3 * i + 1]) : xyz[3 * i + 1];
            const double z = xyz[3 * i + 2];
            // The vectors are taken as unit length and not renormalised; a flat one becomes 128,
            // 128, 255, since 127.5 rounds up.
            detail::encodeUnitVector(x, y, z, out + 4 * i);
        }
    });
    return std::move(builder).finish();
}

}  // namespace corvane
