#pragma once

// Kernel bodies, included by each kernels_*.cpp. Everything here is static:
// each instruction set gets its own private copy.

#include "pipeline/kernels.h"
#include "pipeline/numeric.h"
#include "pipeline/simd.h"

#include <bit>
#include <cstring>

namespace corvane::kernels {
namespace {

using namespace simd;

constexpr int kDirections = 12;

// Round half away from zero for channel values; NaN becomes 0. Truncation is
// exact for values in [0, 255], and so is the fraction left over.
[[gnu::always_inline]] static inline I32v toChannel(F64v v) {
    v = select(v > 0, v, splat(0));
    v = select(v < 255, v, splat(255));
    const I32v whole = __builtin_convertvector(v, I32v);
    const F64v fraction = v - __builtin_convertvector(whole, F64v);
    const I32v up = __builtin_convertvector(fraction >= 0.5, I32v);  // -1 where true
    return whole - up;
}

// One vector of RGBA8 pixels with opaque alpha, from channels in 0..255.
[[gnu::always_inline]] static inline void storePixels(std::uint8_t* out, I32v red, I32v green, I32v blue) {
    if constexpr (std::endian::native == std::endian::little) {
        const I32v packed = red | (green << 8) | (blue << 16) | static_cast<std::int32_t>(0xFF000000u);
        std::memcpy(out, &packed, sizeof packed);
    } else {
        for (int i = 0; i < kLanes; ++i) {
            out[4 * i] = static_cast<std::uint8_t>(red[i]);
            out[4 * i + 1] = static_cast<std::uint8_t>(green[i]);
            out[4 * i + 2] = static_cast<std::uint8_t>(blue[i]);
            out[4 * i + 3] = 255;
        }
    }
}

// Scalar forms of the per-pixel maps, for the few values left over after the
// last full block of lanes.
using detail::clamp01;
using simd::clamp01;
using detail::luma;
using detail::luma16;

[[gnu::always_inline]] static inline std::uint8_t channelOf(double v) {
    const F64v lanes = v - F64v{};
    return static_cast<std::uint8_t>(toChannel(lanes)[0]);
}

// A division is skipped when no lane can raise its maximum: with
// n ≤ fl(fl(best × dist) × (1 − 2⁻⁵⁰)) the exact quotient n / dist is below
// best (two roundings cost at most 2⁻⁵² relative), so the rounded slope
// cannot exceed it either. Thresholds near underflow, where that bound fails,
// always divide. Lanes that did not need the division still take the same
// blend a scalar comparison makes, so every lane stays exact.
void occlusionSpanImpl(const OcclusionRow& job, float* out, std::int64_t x0, std::int64_t x1) {
    const F64v scale = splat(job.heightScale);
    const F64v shrink = splat(1.0 - 0x1p-50);
    const F64v tiny = splat(0x1p-900);
    const F64v intensity = splat(job.intensity);
    for (std::int64_t x = x0; x + kLanes <= x1; x += kLanes) {
        const F64v h0 = loadWiden(job.row + x);
        F64v sum = splat(0);
        int i = 0;
        for (int d = 0; d < kDirections; ++d) {
            F64v best = splat(0);
            for (; i < job.directionEnds[d]; ++i) {
                const OcclusionTap& tap = job.taps[i];
                const F64v n = (loadWiden(tap.row + x + tap.dx) - h0) * scale;
                const F64v dist = splat(tap.dist);
                F64v threshold = (best * dist) * shrink;
                threshold = select(threshold < tiny, splat(0), threshold);
                if (!anyLane(n > threshold)) continue;
                const F64v slope = n / dist;
                best = select(slope > best, slope, best);
            }
            const F64v b2 = best * best;
            sum = sum + b2 / (b2 + 1);
        }
        storeNarrow(out + x, clamp01(splat(1) - (sum / 12) * intensity));
    }
    // The remainder of the span, one lane at a time with the same operations.
    for (std::int64_t x = x0 + (x1 - x0) / kLanes * kLanes; x < x1; ++x) {
        const double h0 = job.row[x];
        double sum = 0;
        int i = 0;
        for (int d = 0; d < kDirections; ++d) {
            double best = 0;
            for (; i < job.directionEnds[d]; ++i) {
                const OcclusionTap& tap = job.taps[i];
                const double slope = ((tap.row[x + tap.dx] - h0) * job.heightScale) / tap.dist;
                if (slope > best) best = slope;
            }
            sum = sum + (best * best) / (best * best + 1);
        }
        double ao = 1 - (sum / 12) * job.intensity;
        if (ao < 0) ao = 0;
        else if (ao > 1) ao = 1;
        out[x] = static_cast<float>(ao);
    }
}

[[gnu::always_inline]] static inline F64v sqrtLanes(F64v v) {
    for (int i = 0; i < kLanes; ++i) v[i] = __builtin_sqrt(v[i]);  // becomes one vector square root
    return v;
}

void normalSpanImpl(const NormalRow& job, std::uint8_t* out, std::int64_t x0, std::int64_t x1) {
    const F64v strength = splat(job.slopeStrength);
    const F64v half = splat(0.5);
    const F64v full = splat(255);
    const F64v one = splat(1);
    const auto channel = [&](F64v component, F64v len) { return toChannel((component / len * half + half) * full); };
    std::int64_t x = x0;
    for (; x + kLanes <= x1; x += kLanes) {
        const F64v gx = (loadWiden(job.row + x + 1) - loadWiden(job.row + x - 1)) * strength;
        const F64v gy = (loadWiden(job.down + x) - loadWiden(job.up + x)) * strength;
        const F64v nx = -gx;
        const F64v ny = job.directXGreen ? -gy : gy;
        const F64v len = sqrtLanes((nx * nx + ny * ny) + one);
        const I32v red = channel(nx, len);
        const I32v green = channel(ny, len);
        const I32v blue = channel(one, len);
        storePixels(out + 4 * x, red, green, blue);
    }
    // The remainder through the same lanes: pad by recomputing the last full block.
    if (x < x1 && x1 - x0 >= kLanes) normalSpanImpl(job, out, x1 - kLanes, x1);
    else {
        for (; x < x1; ++x) {
            const double gxs = (static_cast<double>(job.row[x + 1]) - job.row[x - 1]) * job.slopeStrength;
            const double gys = (static_cast<double>(job.down[x]) - job.up[x]) * job.slopeStrength;
            const double nxs = -gxs;
            const double nys = job.directXGreen ? -gys : gys;
            const double lens = __builtin_sqrt((nxs * nxs + nys * nys) + 1);
            std::uint8_t* px = out + 4 * x;
            px[0] = channelOf((nxs / lens * 0.5 + 0.5) * 255);
            px[1] = channelOf((nys / lens * 0.5 + 0.5) * 255);
            px[2] = channelOf((1 / lens * 0.5 + 0.5) * 255);
            px[3] = 255;
        }
    }
}


void luminanceSpanImpl(const std::uint8_t* rgba, float* out, std::size_t begin, std::size_t end, bool invert) {
    std::size_t i = begin;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kLanes <= end; i += kLanes) {
            I32v px;
            std::memcpy(&px, rgba + 4 * i, sizeof px);
            const F64v r = __builtin_convertvector(px & 0xFF, F64v);
            const F64v g = __builtin_convertvector((px >> 8) & 0xFF, F64v);
            const F64v b = __builtin_convertvector((px >> 16) & 0xFF, F64v);
            F64v x = luma(r, g, b);
            if (invert) x = 1 - x;
            storeNarrow(out + i, x);
        }
    }
    for (; i < end; ++i) {
        double x = luma<double>(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
        if (invert) x = 1 - x;
        out[i] = static_cast<float>(x);
    }
}

void luminance16SpanImpl(const std::uint16_t* rgba, float* out, std::size_t begin, std::size_t end, bool invert) {
    std::size_t i = begin;
    if constexpr (std::endian::native == std::endian::little) {
        // One 64-bit lane holds one whole pixel: R, G, B, A from the low end.
        for (; i + kLanes <= end; i += kLanes) {
            MaskV px;
            std::memcpy(&px, rgba + 4 * i, sizeof px);
            const F64v r = __builtin_convertvector(px & 0xFFFF, F64v);
            const F64v g = __builtin_convertvector((px >> 16) & 0xFFFF, F64v);
            const F64v b = __builtin_convertvector((px >> 32) & 0xFFFF, F64v);
            F64v x = luma16(r, g, b);
            if (invert) x = 1 - x;
            storeNarrow(out + i, x);
        }
    }
    for (; i < end; ++i) {
        double x = luma16<double>(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
        if (invert) x = 1 - x;
        out[i] = static_cast<float>(x);
    }
}

void accumulateRowImpl(double* sums, const float* row, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) sums[x] += row[x];
}

void divideRowImpl(const double* sums, float* out, std::size_t count, double divisor) {
    for (std::size_t x = 0; x < count; ++x) out[x] = static_cast<float>(sums[x] / divisor);
}

// The levels after the power curve; the clamp after the detail step is
// deliberately deferred so that contrast can bring values back.
template <class V, class Clamp>
[[gnu::always_inline]] static inline V finishLevels(V p, const Levels& lv, Clamp clamp) {
    V l = (p - 0.5) * lv.detailScale + 0.5;
    if (lv.contrast != 1.0) l = clamp((l - 0.5) * lv.contrast + 0.5);
    return clamp(l);
}

template <class Power>
[[gnu::always_inline]] static inline void shapeLanes(const float* in, float* out, std::size_t& i, std::size_t end,
                                                     const Levels& lv, Power power) {
    for (; i + kLanes <= end; i += kLanes) {
        const F64v t = clamp01((loadWiden(in + i) - lv.black) / lv.span);
        storeNarrow(out + i, finishLevels(power(t), lv, [](F64v v) { return clamp01(v); }));
    }
}

void shapeSpanImpl(const float* in, float* out, std::size_t begin, std::size_t end, const Levels& lv) {
    const double e = lv.exponent;
    std::size_t i = begin;
    // One loop per power rule; std::pow is left to the scalar loop below.
    if (e == 1) shapeLanes(in, out, i, end, lv, [](F64v t) { return t; });
    else if (e == 2) shapeLanes(in, out, i, end, lv, [](F64v t) { return t * t; });
    else if (e == 3) shapeLanes(in, out, i, end, lv, [](F64v t) { return (t * t) * t; });
    else if (e == 0.5) shapeLanes(in, out, i, end, lv, [](F64v t) { return sqrtLanes(t); });
    for (; i < end; ++i) {
        const double t = clamp01((in[i] - lv.black) / lv.span);
        double p;
        if (e == 1) p = t;
        else if (e == 2) p = t * t;
        else if (e == 3) p = (t * t) * t;
        else if (t == 1) p = 1;
        else if (e == 0.5) p = __builtin_sqrt(t);
        else p = __builtin_pow(t, e);
        out[i] = static_cast<float>(finishLevels(p, lv, [](double v) { return clamp01(v); }));
    }
}

void cavitySpanImpl(const float* shaped, const float* blurred, float* out, std::size_t begin, std::size_t end,
                    double heightStrength) {
    std::size_t i = begin;
    for (; i + kLanes <= end; i += kLanes) {
        const F64v c = 0.5 - ((loadWiden(blurred + i) - loadWiden(shaped + i)) * heightStrength) * 4;
        storeNarrow(out + i, clamp01(c));
    }
    for (; i < end; ++i) {
        out[i] = static_cast<float>(clamp01(0.5 - ((static_cast<double>(blurred[i]) - shaped[i]) * heightStrength) * 4));
    }
}

void roughnessSpanImpl(const float* shaped, float* out, std::size_t begin, std::size_t end, double contrast,
                       bool followHeight) {
    std::size_t i = begin;
    for (; i + kLanes <= end; i += kLanes) {
        const F64v s = loadWiden(shaped + i);
        const F64v b = followHeight ? s : 1 - s;
        storeNarrow(out + i, clamp01((b - 0.5) * contrast + 0.5));
    }
    for (; i < end; ++i) {
        const double s = shaped[i];
        const double b = followHeight ? s : 1 - s;
        out[i] = static_cast<float>(clamp01((b - 0.5) * contrast + 0.5));
    }
}

void graySpanImpl(const float* field, std::uint8_t* out, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    for (; i + kLanes <= end; i += kLanes) {
        const I32v g = toChannel(clamp01(loadWiden(field + i)) * 255);
        storePixels(out + 4 * i, g, g, g);
    }
    for (; i < end; ++i) {
        const std::uint8_t g = channelOf(clamp01(field[i]) * 255);
        out[4 * i] = g;
        out[4 * i + 1] = g;
        out[4 * i + 2] = g;
        out[4 * i + 3] = 255;
    }
}

}  // namespace
}  // namespace corvane::kernels
