#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"
#include "pipeline/setting_limits.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// Both passes accumulate one row at a time into a row of 64-bit sums, adding
// the 2r + 1 taps in increasing k for every pixel. That is exactly the
// per-pixel sum in its own order, but the loop over pixels is innermost, so it
// runs on the vector units.

// Horizontal pass of one row. Columns whose whole window lies inside the row
// read it directly; the few near the edges go through the edge rule.
void blurRow(const float* in, float* out, std::int64_t width, std::int64_t r, bool wrap, double divisor,
             std::vector<double>& sums, const kernels::Kernels& kernel) {
    const std::int64_t first = std::min(r, width);               // first column with a full window
    const std::int64_t last = std::max(first, width - r);        // one past the last such column
    for (std::int64_t x = 0; x < width; ++x) {
        if (x >= first && x < last) continue;
        double sum = 0;
        for (std::int64_t k = -r; k <= r; ++k) sum += in[detail::edgeCoord(x + k, width, wrap)];
        out[x] = static_cast<float>(sum / divisor);
    }
    if (first >= last) return;
    const auto count = static_cast<std::size_t>(last - first);
    std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(count), 0.0);
    for (std::int64_t k = -r; k <= r; ++k) kernel.accumulateRow(sums.data(), in + first + k, count);
    kernel.divideRow(sums.data(), out + first, count, divisor);
}

// Vertical pass of one row: whole source rows are picked by the edge rule, so
// no column needs special care.
void blurColumnRow(const float* in, float* out, std::int64_t y, std::int64_t width, std::int64_t height,
                   std::int64_t r, bool wrap, double divisor, std::vector<double>& sums, const kernels::Kernels& kernel) {
    const auto count = static_cast<std::size_t>(width);
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::int64_t k = -r; k <= r; ++k) {
        kernel.accumulateRow(sums.data(), in + detail::edgeCoord(y + k, height, wrap) * width, count);
    }
    kernel.divideRow(sums.data(), out, count, divisor);
}

}  // namespace

// Radii up to this are blurred band by band: each band runs the horizontal
// pass over its own rows plus a halo of r rows on either side, then the
// vertical pass from that, so no whole intermediate field is ever allocated.
// Larger radii would make the halo outweigh the band; they take two whole passes.
constexpr std::int64_t kBandedRadiusLimit = 32;

Field blurField(const Field& field, int width, int height, bool wrap, double radius) {
    if (const auto refusal = blurRadiusRefusal(radius)) throw std::invalid_argument(*refusal);
    const std::int64_t r = detail::roundHalfAway(radius);
    // No blur: the caller gets its own array back, not a copy.
    if (r < 1) return field;

    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    const double divisor = static_cast<double>(2 * r + 1);
    const auto& kernel = kernels::best();
    const auto w = static_cast<std::size_t>(width);

    // The result is as long as the input; values past width × height are not pixels and read 0.
    ArrayBuilder<float> down(field.size());
    std::fill(down.data() + n, down.data() + field.size(), 0.0f);

    if (r <= kBandedRadiusLimit) {
        const std::size_t grain = std::max(detail::rowsPerTask(width, detail::StepCost::rowFilter), static_cast<std::size_t>(8 * r));
        parallelFor(static_cast<std::size_t>(height), grain, [&](std::size_t y0, std::size_t y1) {
            const std::int64_t first = static_cast<std::int64_t>(y0) - r;
            const auto span = static_cast<std::int64_t>(y1 - y0) + 2 * r;
            // A band that spans the whole image keeps each source row once, by its own index.
            const bool wholeImage = span >= height;
            const std::int64_t rows = wholeImage ? height : span;
            std::vector<float> across(static_cast<std::size_t>(rows) * w);
            std::vector<double> sums(w);
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t source = wholeImage ? i : detail::edgeCoord(first + i, height, wrap);
                blurRow(field.data() + source * width, across.data() + i * width, width, r, wrap, divisor, sums, kernel);
            }
            for (std::size_t y = y0; y < y1; ++y) {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (std::int64_t k = -r; k <= r; ++k) {
                    const std::int64_t c = static_cast<std::int64_t>(y) + k;
                    const std::int64_t slot = wholeImage ? detail::edgeCoord(c, height, wrap) : c - first;
                    kernel.accumulateRow(sums.data(), across.data() + slot * width, w);
                }
                kernel.divideRow(sums.data(), down.data() + y * w, w, divisor);
            }
        });
        return std::move(down).finish();
    }

    const std::size_t grain = detail::rowsPerTask(width, detail::StepCost::rowFilter);
    ArrayBuilder<float> across(n);
    parallelFor(static_cast<std::size_t>(height), grain, [&](std::size_t y0, std::size_t y1) {
        std::vector<double> sums(w);
        for (std::size_t y = y0; y < y1; ++y) {
            blurRow(field.data() + y * w, across.data() + y * w, width, r, wrap, divisor, sums, kernel);
        }
    });
    const float* acrossData = across.data();
    parallelFor(static_cast<std::size_t>(height), grain, [&](std::size_t y0, std::size_t y1) {
        std::vector<double> sums(w);
        for (std::size_t y = y0; y < y1; ++y) {
            blurColumnRow(acrossData, down.data() + y * w, static_cast<std::int64_t>(y), width, height, r, wrap, divisor,
                          sums, kernel);
        }
    });
    return std::move(down).finish();
}

}  // namespace corvane
