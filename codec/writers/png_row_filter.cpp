#include "codec/writers/png_row_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

enum FilterType : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

inline std::uint8_t paethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t aboveLeft) {
    const int a = left;
    const int b = above;
    const int c = aboveLeft;
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return above;
    return aboveLeft;
}

inline std::uint8_t predict(FilterType type, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    switch (type) {
        case none:
            return 0;
        case sub:
            return a;
        case up:
            return b;
        case average:
            return static_cast<std::uint8_t>((a + b) >> 1);
        case paeth:
            return paethPredictor(a, b, c);
    }
    return 0;
}

// |residual| of a byte read as signed: 0..128.
inline std::uint32_t magnitude(std::uint8_t residual) { return residual < 128 ? residual : 256u - residual; }

// Widening five sums to 32 bits only pays with 256-bit vectors; the loop
// below is built twice and the processor's best picked when first called.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define CORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_VECTOR_CLONES
#endif

// The five filters' sums over `count` bytes of a row. `left` and `aboveLeft`
// point `bpp` bytes before `row` and `previous`, or at zeros for the first
// pixel. Kept free of branches on the position so that the compiler can
// vectorise it: it is most of the writer's time besides deflate.
CORVANE_VECTOR_CLONES void addSums(const std::uint8_t* row, const std::uint8_t* previous, const std::uint8_t* left,
                    const std::uint8_t* aboveLeft, std::size_t count, std::array<std::uint32_t, 5>& sums) {
    std::uint32_t sumNone = 0, sumSub = 0, sumUp = 0, sumAverage = 0, sumPaeth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t x = row[i];
        const std::uint8_t a = left[i];
        const std::uint8_t b = previous[i];
        const std::uint8_t c = aboveLeft[i];
        sumNone += magnitude(x);
        sumSub += magnitude(static_cast<std::uint8_t>(x - a));
        sumUp += magnitude(static_cast<std::uint8_t>(x - b));
        sumAverage += magnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
        sumPaeth += magnitude(static_cast<std::uint8_t>(x - paethPredictor(a, b, c)));
    }
    sums[none] += sumNone;
    sums[sub] += sumSub;
    sums[up] += sumUp;
    sums[average] += sumAverage;
    sums[paeth] += sumPaeth;
}

template <FilterType type>
void applyFilter(const std::uint8_t* row, const std::uint8_t* previous, const std::uint8_t* left,
                 const std::uint8_t* aboveLeft, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - predict(type, left[i], previous[i], aboveLeft[i]));
    }
}

}  // namespace

void filterPngRow(const std::uint8_t* row, const std::uint8_t* previous, std::size_t rowBytes, std::size_t bpp,
                  std::uint8_t* out) {
    // The first row filters against zeros, and the first pixel has zeros to
    // its left; one zero buffer serves both.
    std::vector<std::uint8_t> zeros(previous ? bpp : rowBytes, 0);
    if (!previous) previous = zeros.data();
    const std::size_t head = std::min(bpp, rowBytes);
    const std::size_t rest = rowBytes - head;

    // Sums fit 32 bits for rows below 32 MiB (128 per byte at most).
    std::array<std::uint32_t, 5> sums{};
    addSums(row, previous, zeros.data(), zeros.data(), head, sums);
    addSums(row + head, previous + head, row, previous, rest, sums);
    FilterType best = none;
    for (FilterType type : {sub, up, average, paeth}) {
        if (sums[type] < sums[best]) best = type;
    }

    out[0] = best;
    const auto apply = [&](auto filter) {
        filter(row, previous, zeros.data(), zeros.data(), head, out + 1);
        filter(row + head, previous + head, row, previous, rest, out + 1 + head);
    };
    switch (best) {
        case none:
            std::memcpy(out + 1, row, rowBytes);
            break;
        case sub:
            apply(applyFilter<sub>);
            break;
        case up:
            apply(applyFilter<up>);
            break;
        case average:
            apply(applyFilter<average>);
            break;
        case paeth:
            apply(applyFilter<paeth>);
            break;
    }
}

}  // namespace corvane
