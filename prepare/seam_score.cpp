#include "prepare/seam_score.h"

#include <algorithm>
#include <cstddef>

namespace corvane {

namespace {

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
    if (width < 2 || height < 2) return 1;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Line i lies between column i and column i + 1, wrapping: line w − 1 is the seam.
    std::vector<double> columnLines(w, 0.0);
    std::vector<double> rowLines(h, 0.0);
    for (std::size_t y = 0; y < h; ++y) {
        const float* row = luma.data() + y * w;
        const float* below = luma.data() + ((y + 1) % h) * w;
        double across = 0;
        for (std::size_t x = 0; x < w; ++x) {
            const double right = static_cast<double>(row[(x + 1) % w]) - row[x];
            columnLines[x] += right * right;
            const double down = static_cast<double>(below[x]) - row[x];
            across += down * down;
        }
        rowLines[y] = across / static_cast<double>(w);
    }
    for (double& line : columnLines) line /= static_cast<double>(h);
    const double seam = columnLines.back() + rowLines.back();
    columnLines.pop_back();
    rowLines.pop_back();
    const double inside = median(std::move(columnLines)) + median(std::move(rowLines));
    if (inside <= 0) return seam <= 0 ? 1.0 : 1e6;
    return seam / inside;
}

double seamScore(const SourcePlanes& planes) { return seamScore(lumaOf(planes), planes.width, planes.height); }

}  // namespace corvane
