/*
 * Measures how strongly luma jumps across each line between neighbouring columns and rows, wrap
 * lines included, and divides the energy of the wrap lines by the median of the inner ones. Blocks
 * of rows run in parallel, each writing its own column sums and its own rows' entries, so no
 * locking is needed. The column sums are then added up serially before the wrap lines are split
 * off. The overload for planes makes the luma first and takes the same path.
 */
#include "prepare/seam_score.h"

#include "pipeline/parallel.h"

#include <algorithm>
#include <cstddef>

namespace corvane {

namespace {

// Needs at least one value, and takes a copy because nth_element reorders it. For 4, 1, 3, 2 the
// middle index is 2, upper is 3, lower is 2 and the result 2.5.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    const double upper = *middle;
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + upper) / 2;
}

}  // namespace

double seamScore(const std::vector<float>& luma, int width, int height) {
    // This also guarantees an inner line in each direction once the wrap lines are popped, so
    // median never gets an empty list.
    if (width < 2 || height < 2) return 1;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Line i lies between column i and column i + 1, wrapping: line w − 1 is
    // the seam. Rows are summed in blocks of a fixed size, and the blocks in
    // order, so the sums are the same whatever the threads.
    constexpr std::size_t kRowsPerBlock = 64;
    const std::size_t blocks = (h + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<std::vector<double>> blockColumns(blocks, std::vector<double>(w, 0.0));
    std::vector<double> rowLines(h, 0.0);
    parallelFor(blocks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t block = begin; block < end; ++block) {
            std::vector<double>& columns = blockColumns[block];
            for (std::size_t y = block * kRowsPerBlock; y < std::min(h, (block + 1) * kRowsPerBlock); ++y) {
                const float* row = luma.data() + y * w;
                // The last row's neighbour is row 0, which makes the last entry of rowLines the
                // wrap line.
                const float* below = luma.data() + ((y + 1) % h) * w;
                double across = 0;
                for (std::size_t x = 0; x < w; ++x) {
                    const double right = static_cast<double>(x + 1 < w ? row[x + 1] : row[0]) - row[x];
                    columns[x] += right * right;
                    const double down = static_cast<double>(below[x]) - row[x];
                    across += down * down;
                }
                rowLines[y] = across / static_cast<double>(w);
            }
        }
    });
    std::vector<double> columnLines(w, 0.0);
    for (const std::vector<double>& columns : blockColumns) {
        for (std::size_t x = 0; x < w; ++x) columnLines[x] += columns[x];
    }
    for (double& line : columnLines) line /= static_cast<double>(h);
    const double seam = columnLines.back() + rowLines.back();
    columnLines.pop_back();
    rowLines.pop_back();
    const double inside = median(std::move(columnLines)) + median(std::move(rowLines));
    // A flat inside cannot be divided by: a flat seam then scores 1, a visible one a large finite
    // number.
    if (inside <= 0) return seam <= 0 ? 1.0 : 1e6;
    return seam / inside;
}

double seamScore(const SourcePlanes& planes) { return seamScore(lumaOf(planes), planes.width, planes.height); }

}  // namespace corvane
