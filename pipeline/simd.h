#pragma once

// 64-bit lanes for the hot kernels, as wide as the instruction set's native
// vectors (CORVANE_SIMD_BYTES, set by each kernel file), written with the
// compiler's vector extensions so one source serves every instruction set. Each lane
// does exactly the IEEE operations a scalar loop would, in the same order, so
// the results are bit-identical to the plain form.
//
// Only the kernel translation units include this, each compiled for its own
// instruction set; every helper is static so no copy built for a wider set
// can be linked into code that runs on a narrower one.

#include <cstdint>
#include <cstring>

#ifndef CORVANE_SIMD_BYTES
#error "a kernel file sets CORVANE_SIMD_BYTES to its native vector width"
#endif

namespace corvane::simd {
namespace {  // each kernel file has its own lane width

// Wider than the native vectors, GCC falls back to one lane at a time for
// comparisons and selects, so the width follows the instruction set.
constexpr int kLanes = CORVANE_SIMD_BYTES / 8;

typedef double F64v __attribute__((vector_size(CORVANE_SIMD_BYTES)));
typedef std::int64_t MaskV __attribute__((vector_size(CORVANE_SIMD_BYTES)));
typedef float F32v __attribute__((vector_size(CORVANE_SIMD_BYTES / 2)));
typedef std::int32_t I32v __attribute__((vector_size(CORVANE_SIMD_BYTES / 2)));

// x − (+0) is x for every x, signed zeros and NaN included; the scalar operand broadcasts.
[[gnu::always_inline]] static inline F64v splat(double v) { return v - F64v{}; }

/// One vector of consecutive floats from any address, widened exactly to 64 bits.
[[gnu::always_inline]] static inline F64v loadWiden(const float* p) {
    F32v v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, F64v);
}

[[gnu::always_inline]] static inline void storeNarrow(float* p, F64v v) {
    const F32v f = __builtin_convertvector(v, F32v);  // round to nearest, as a scalar cast does
    std::memcpy(p, &f, sizeof f);
}

// Folds halves together until two lanes are left.
[[gnu::always_inline]] static inline bool anyLane(MaskV m) {
    typedef std::int64_t Mask2 __attribute__((vector_size(16)));
#if CORVANE_SIMD_BYTES == 64
    typedef std::int64_t Mask4 __attribute__((vector_size(32)));
    const Mask4 four = __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
    const Mask2 two = __builtin_shufflevector(four, four, 0, 1) | __builtin_shufflevector(four, four, 2, 3);
#elif CORVANE_SIMD_BYTES == 32
    const Mask2 two = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
#else
    const Mask2 two = m;
#endif
    return (two[0] | two[1]) != 0;
}

[[gnu::always_inline]] static inline F64v select(MaskV m, F64v a, F64v b) { return m ? a : b; }

/// Below 0 becomes 0, above 1 becomes 1, anything else (NaN too) is kept.
[[gnu::always_inline]] static inline F64v clamp01(F64v v) {
    v = select(v < 0, splat(0), v);
    return select(v > 1, splat(1), v);
}

}  // namespace
}  // namespace corvane::simd
