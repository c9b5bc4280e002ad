#include "prepare/seam_cut.h"

#include "pipeline/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane {

namespace {

// The cut's boundary is softened over 2r + 1 pixels.
constexpr int kFeatherRadius = 2;
// The cut keeps this far from the border it mends, so the border itself is
// all shifted content, feather included.
constexpr int kCutMargin = kFeatherRadius + 1;

int wrapped(int i, int n) { return ((i % n) + n) % n; }

// The squared colour difference of the image and its shifted self at (x, y).
struct Difference {
    const SourcePlanes& planes;
    int shiftX;
    int shiftY;

    double at(int x, int y) const {
        const int w = planes.width;
        const std::size_t here = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
        const std::size_t there = static_cast<std::size_t>(wrapped(y + shiftY, planes.height)) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(wrapped(x + shiftX, w));
        double sum = 0;
        for (const std::vector<float>& channel : planes.channel) {
            const double d = static_cast<double>(channel[here]) - channel[there];
            sum += d * d;
        }
        return sum;
    }
};

// The minimum-error path down `rows` rows through columns [first, first +
// count): cost(i, row) for i in [0, count); one column index per row.
template <class Cost>
std::vector<int> cheapestPath(int rows, int count, Cost cost) {
    const auto n = static_cast<std::size_t>(count);
    std::vector<double> total(static_cast<std::size_t>(rows) * n);
    for (int i = 0; i < count; ++i) total[static_cast<std::size_t>(i)] = cost(i, 0);
    for (int row = 1; row < rows; ++row) {
        const double* above = total.data() + static_cast<std::size_t>(row - 1) * n;
        double* here = total.data() + static_cast<std::size_t>(row) * n;
        for (int i = 0; i < count; ++i) {
            double best = above[i];
            if (i > 0) best = std::min(best, above[i - 1]);
            if (i + 1 < count) best = std::min(best, above[i + 1]);
            here[i] = best + cost(i, row);
        }
    }
    std::vector<int> path(static_cast<std::size_t>(rows));
    const double* last = total.data() + static_cast<std::size_t>(rows - 1) * n;
    path.back() = static_cast<int>(std::min_element(last, last + n) - last);
    for (int row = rows - 2; row >= 0; --row) {
        const double* above = total.data() + static_cast<std::size_t>(row) * n;
        const int next = path[static_cast<std::size_t>(row + 1)];
        int best = next;
        // Ties go to the lower index, so the path is the same every run.
        for (int i = std::max(0, next - 1); i <= std::min(count - 1, next + 1); ++i) {
            if (above[i] < above[best] || (above[i] == above[best] && i < best)) best = i;
        }
        path[static_cast<std::size_t>(row)] = best;
    }
    return path;
}

// Half the band's width across one border, at least room for the cut.
int halfBand(int size, double blendWidth) {
    const int half = static_cast<int>(std::lround(blendWidth * size / 2));
    return std::clamp(half, kCutMargin + 2, size / 4);
}

// Marks with 1 the pixels of the band about the border between column
// size − 1 and column 0 that take shifted content: between a cut left of the
// border and one right of it. `along` is the other axis's size; `index(t, s)`
// is the mask's index of offset t from the border (−half ≤ t < half) at s.
template <class Index, class CostAt>
void markBand(std::vector<float>& mask, int size, int along, int half, Index index, CostAt costAt) {
    // The left cut runs in offsets [−half, −margin), the right one in [margin, half).
    const int count = half - kCutMargin;
    const std::vector<int> left = cheapestPath(along, count, [&](int i, int s) { return costAt(i - half, s); });
    const std::vector<int> right = cheapestPath(along, count, [&](int i, int s) { return costAt(kCutMargin + i, s); });
    for (int s = 0; s < along; ++s) {
        const int from = left[static_cast<std::size_t>(s)] - half;
        const int to = kCutMargin + right[static_cast<std::size_t>(s)];
        for (int t = from; t <= to; ++t) mask[index(wrapped(t, size), s)] = 1;
    }
}

// A box average of radius kFeatherRadius along rows, then columns, wrapping.
std::vector<float> feathered(const std::vector<float>& mask, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    constexpr double kTaps = 2 * kFeatherRadius + 1;
    std::vector<float> across(mask.size());
    parallelFor(h, std::max<std::size_t>(1, 16384 / w), [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int k = -kFeatherRadius; k <= kFeatherRadius; ++k) sum += mask[y * w + static_cast<std::size_t>(wrapped(x + k, width))];
                across[y * w + static_cast<std::size_t>(x)] = static_cast<float>(sum / kTaps);
            }
        }
    });
    std::vector<float> both(mask.size());
    parallelFor(h, std::max<std::size_t>(1, 16384 / w), [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = -kFeatherRadius; k <= kFeatherRadius; ++k) {
                    sum += across[static_cast<std::size_t>(wrapped(static_cast<int>(y) + k, height)) * w + x];
                }
                both[y * w + x] = static_cast<float>(sum / kTaps);
            }
        }
    });
    return both;
}

}  // namespace

SourcePlanes mendSeams(const SourcePlanes& planes, double blendWidth) {
    const int w = planes.width;
    const int h = planes.height;
    if (w < 16 || h < 16) return planes;
    const int shiftX = w / 2;
    const int shiftY = h / 2;
    const Difference difference{planes, shiftX, shiftY};
    std::vector<float> mask(planes.pixelCount(), 0.0f);
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    // The border between the last column and the first, cut down the rows.
    markBand(
        mask, w, h, halfBand(w, blendWidth), [&](int x, int y) { return at(x, y); },
        [&](int t, int y) { return difference.at(wrapped(t, w), y); });
    // The border between the last row and the first, cut along the columns.
    markBand(
        mask, h, w, halfBand(h, blendWidth), [&](int y, int x) { return at(x, y); },
        [&](int t, int x) { return difference.at(x, wrapped(t, h)); });
    const std::vector<float> weight = feathered(mask, w, h);

    SourcePlanes mended = planes;
    parallelFor(static_cast<std::size_t>(h), std::max<std::size_t>(1, 65536 / static_cast<std::size_t>(w)), [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            const std::size_t fromRow = static_cast<std::size_t>(wrapped(static_cast<int>(y) + shiftY, h)) * static_cast<std::size_t>(w);
            for (int x = 0; x < w; ++x) {
                const std::size_t i = y * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                const double m = weight[i];
                if (m == 0) continue;
                const std::size_t from = fromRow + static_cast<std::size_t>(wrapped(x + shiftX, w));
                for (std::size_t c = 0; c < 4; ++c) {
                    const double own = planes.channel[c][i];
                    const double shifted = planes.channel[c][from];
                    mended.channel[c][i] = static_cast<float>(own + m * (shifted - own));
                }
            }
        }
    });
    return mended;
}

}  // namespace corvane
