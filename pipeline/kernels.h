#pragma once

// The hot inner loops, built once per instruction set (kernels_*.cpp) and
// chosen at run time for the processor at hand. All variants give the same
// bits: they differ only in how many lanes run at once.

#include <cstddef>
#include <cstdint>

namespace corvane::kernels {

/// A sample of the occlusion resolved for one row: the source row it reads
/// (already through the edge rule) and its column offset.
struct OcclusionTap {
    const float* row;
    std::int64_t dx;
    double dist;
};

/// One row of the occlusion search.
struct OcclusionRow {
    const float* row;           ///< the row being shaded
    double heightScale;         ///< K: one unit of height counts as K pixels of rise
    double intensity;
    const OcclusionTap* taps;   ///< all directions' taps, direction by direction
    const int* directionEnds;   ///< taps of direction d end at directionEnds[d]
};

/// One row of the normal map: the row and its wrapped neighbours above and below.
struct NormalRow {
    const float* row;
    const float* up;
    const float* down;
    double slopeStrength;
    bool directXGreen;
};

/// The constants of the levels step (see shapeLevels).
struct Levels {
    double black;
    double span;
    double exponent;
    double detailScale;
    double contrast;
};

struct Kernels {
    /// Occlusion of columns [x0, x1), all of whose samples lie inside the row.
    void (*occlusionSpan)(const OcclusionRow& job, float* out, std::int64_t x0, std::int64_t x1);
    /// Normals of columns [x0, x1), with 1 ≤ x0 and x1 ≤ width − 1; out points at the row's first pixel.
    void (*normalSpan)(const NormalRow& job, std::uint8_t* out, std::int64_t x0, std::int64_t x1);
    /// Luminance of pixels [begin, end) of an RGBA8 buffer whose pixels are all complete.
    void (*luminanceSpan)(const std::uint8_t* rgba, float* out, std::size_t begin, std::size_t end, bool invert);
    /// The same for an RGBA16 buffer, each channel read as v / 65535.
    void (*luminance16Span)(const std::uint16_t* rgba, float* out, std::size_t begin, std::size_t end, bool invert);
    /// Adds a row of floats into a row of 64-bit sums.
    void (*accumulateRow)(double* sums, const float* row, std::size_t count);
    /// Stores sums / divisor, rounded to 32 bits.
    void (*divideRow)(const double* sums, float* out, std::size_t count, double divisor);
    /// The levels step of [begin, end), every power rule included.
    void (*shapeSpan)(const float* in, float* out, std::size_t begin, std::size_t end, const Levels& levels);
    void (*cavitySpan)(const float* shaped, const float* blurred, float* out, std::size_t begin, std::size_t end,
                       double heightStrength);
    void (*roughnessSpan)(const float* shaped, float* out, std::size_t begin, std::size_t end, double contrast,
                          bool followHeight);
    /// Grey RGBA8 of [begin, end); out points at the first pixel of the whole buffer.
    void (*graySpan)(const float* field, std::uint8_t* out, std::size_t begin, std::size_t end);
    const char* name;
};

/// The variant in use: the widest this processor runs, unless selectVariant chose another.
const Kernels& best();
/// Every variant this processor runs, widest first (for tests and benchmarks).
int availableCount();
const Kernels& available(int index);
/// Makes available(index) the variant in use, process-wide (tests and benchmarks compare them).
void selectVariant(int index);

}  // namespace corvane::kernels
