#pragma once

// Small numeric rules shared by the computations: rounding, clamping, edges
// and size checks. Internal to the pipeline.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace corvane::detail {

/// Rounds half away from zero. NaN gives 0 and values beyond the 64-bit range
/// saturate, so no setting can reach an undefined conversion.
inline std::int64_t roundHalfAway(double v) {
    if (!(v == v)) return 0;
    const double r = std::round(v);
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

/// A colour channel from 0..255 (rounded half away from zero); NaN gives 0.
inline std::uint8_t toByte(double v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 255) return 255;
    const auto whole = static_cast<std::uint32_t>(v);  // truncation is exact here
    return static_cast<std::uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

/// A unit vector as the four bytes of a normal-map pixel: each component
/// from −1..1 to 0..255, alpha 255. The caller has chosen the green's sense.
inline void encodeUnitVector(double x, double y, double z, std::uint8_t* rgba) {
    rgba[0] = toByte((x * 0.5 + 0.5) * 255);
    rgba[1] = toByte((y * 0.5 + 0.5) * 255);
    rgba[2] = toByte((z * 0.5 + 0.5) * 255);
    rgba[3] = 255;
}

// clamp01 and luma are static: the vector kernels, compiled once per
// instruction set, use them too, and one shared inline copy could be the one
// built for an instruction set the machine lacks.

/// Below 0 becomes 0, above 1 becomes 1; anything else, NaN included, is kept.
[[gnu::always_inline]] static inline double clamp01(double v) {
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;
}

/// Rec. 709 luma of 8-bit channels, in 0..1, evaluated in the one order the
/// maps are defined by. For doubles and for vectors of doubles alike.
template <class T>
[[gnu::always_inline]] static inline T luma(T r, T g, T b) {
    return ((r * 0.2126 + g * 0.7152) + b * 0.0722) / 255;
}

/// The same for 16-bit channels: the one difference is the full scale.
template <class T>
[[gnu::always_inline]] static inline T luma16(T r, T g, T b) {
    return ((r * 0.2126 + g * 0.7152) + b * 0.0722) / 65535;
}

/// Non-negative remainder: -1 on an axis of n becomes n - 1.
inline std::int64_t wrapCoord(std::int64_t c, std::int64_t n) {
    const std::int64_t r = c % n;
    return r < 0 ? r + n : r;
}

inline std::int64_t clampCoord(std::int64_t c, std::int64_t n) {
    if (c < 0) return 0;
    if (c > n - 1) return n - 1;
    return c;
}

/// The edge rule of every neighbourhood read: wrap around or clamp to the border.
inline std::int64_t edgeCoord(std::int64_t c, std::int64_t n, bool wrap) {
    return wrap ? wrapCoord(c, n) : clampCoord(c, n);
}

/// width × height, refusing negative sizes and products that do not fit.
inline std::size_t pixelCount(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size " + std::to_string(width) + " × " + std::to_string(height));
    }
    if (width != 0 && static_cast<std::uint64_t>(height) > (std::numeric_limits<std::size_t>::max() / 4) / static_cast<std::uint64_t>(width)) {
        throw std::length_error("image size " + std::to_string(width) + " × " + std::to_string(height) + " is too large");
    }
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

/// Raises std::out_of_range when an input holds fewer than `needed` elements.
inline void requireLength(std::size_t have, std::size_t needed, const char* what) {
    if (have < needed) {
        throw std::out_of_range(std::string(what) + " holds " + std::to_string(have) + " values but " +
                                std::to_string(needed) + " are needed");
    }
}

}  // namespace corvane::detail
