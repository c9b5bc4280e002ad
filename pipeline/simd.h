#pragma once

// Eight-lane 64-bit vectors for the hot kernels, written with the compiler's
// vector extensions so one source serves every instruction set. Each lane
// does exactly the IEEE operations a scalar loop would, in the same order, so
// the results are bit-identical to the plain form.
//
// Only the kernel translation units include this, each compiled for its own
// instruction set; every helper is static so no copy built for a wider set
// can be linked into code that runs on a narrower one.

#include <cstdint>
#include <cstring>

namespace corvane::simd {

inline constexpr int kLanes = 8;

typedef double F64x8 __attribute__((vector_size(64)));
typedef std::int64_t Mask8 __attribute__((vector_size(64)));
typedef float F32x8 __attribute__((vector_size(32)));
typedef std::int32_t I32x8 __attribute__((vector_size(32)));

// x − (+0) is x for every x, signed zeros and NaN included; the scalar operand broadcasts.
[[gnu::always_inline]] static inline F64x8 splat(double v) { return v - F64x8{}; }

/// Eight consecutive floats from any address, widened exactly to 64 bits.
[[gnu::always_inline]] static inline F64x8 loadWiden(const float* p) {
    F32x8 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, F64x8);
}

[[gnu::always_inline]] static inline void storeNarrow(float* p, F64x8 v) {
    const F32x8 f = __builtin_convertvector(v, F32x8);  // round to nearest, as a scalar cast does
    std::memcpy(p, &f, sizeof f);
}

[[gnu::always_inline]] static inline bool anyLane(Mask8 m) {
    typedef std::int64_t Mask4 __attribute__((vector_size(32)));
    typedef std::int64_t Mask2 __attribute__((vector_size(16)));
    const Mask4 four = __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
    const Mask2 two = __builtin_shufflevector(four, four, 0, 1) | __builtin_shufflevector(four, four, 2, 3);
    return (two[0] | two[1]) != 0;
}

[[gnu::always_inline]] static inline F64x8 select(Mask8 m, F64x8 a, F64x8 b) { return m ? a : b; }

/// Below 0 becomes 0, above 1 becomes 1, anything else (NaN too) is kept.
[[gnu::always_inline]] static inline F64x8 clamp01(F64x8 v) {
    v = select(v < 0, splat(0), v);
    return select(v > 1, splat(1), v);
}

}  // namespace corvane::simd
