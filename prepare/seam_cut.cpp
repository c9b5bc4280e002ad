#include "prepare/seam_cut.h"

#include "pipeline/parallel.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The cut's boundary is softened over 2r + 1 pixels across it.
constexpr int kFeatherRadius = 2;
// The cut keeps this far from the border it mends, so the border itself is
// all shifted content, feather included.
constexpr int kCutMargin = kFeatherRadius + 1;
constexpr int kSmallest = 16;

int wrapped(int i, int n) { return ((i % n) + n) % n; }

// The offset of index i from the border between n − 1 and 0: −n/2 ≤ t < n/2.
int offsetFromBorder(int i, int n) { return i < n / 2 ? i : i - n; }

// The minimum-error path down `rows` rows through `count` columns:
// cost(i, row) for i in [0, count); one column index per row.
template <class Cost>
std::vector<int> cheapestPath(int rows, int count, const Cost& cost) {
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

// The share of the 2r + 1 pixels about offset t that lie in [from, to]: the
// cut's indicator box-averaged across the cut.
double feathered(int t, int from, int to) {
    const int inside = std::min(t + kFeatherRadius, to) - std::max(t - kFeatherRadius, from) + 1;
    return std::clamp(inside, 0, 2 * kFeatherRadius + 1) / double(2 * kFeatherRadius + 1);
}

}  // namespace

SeamMend::SeamMend(const SourcePlanes& planes, double blendWidth) : planes_(planes) {
    const int w = planes.width;
    const int h = planes.height;
    if (w < kSmallest || h < kSmallest) return;
    half_[0] = halfBand(w, blendWidth);
    half_[1] = halfBand(h, blendWidth);
    const auto difference = [&](int x, int y) {
        const std::size_t here = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
        const std::size_t there = static_cast<std::size_t>(wrapped(y + h / 2, h)) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(wrapped(x + w / 2, w));
        double sum = 0;
        for (std::size_t c = 0; c < planes.planeCount(); ++c) {
            const double d = static_cast<double>(planes.channel[c][here]) - planes.channel[c][there];
            sum += d * d;
        }
        return sum;
    };
    // The cuts run in offsets [−half, −margin) before the border and [margin, half) after it.
    const int countX = half_[0] - kCutMargin;
    const int countY = half_[1] - kCutMargin;
    const int firstX = half_[0];
    const int firstY = half_[1];
    // The four cuts are independent: one task each.
    parallelFor(4, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t cut = begin; cut < end; ++cut) {
            switch (cut) {
                case 0: left_ = cheapestPath(h, countX, [&](int i, int y) { return difference(wrapped(i - firstX, w), y); }); break;
                case 1: right_ = cheapestPath(h, countX, [&](int i, int y) { return difference(kCutMargin + i, y); }); break;
                case 2: top_ = cheapestPath(w, countY, [&](int i, int x) { return difference(x, wrapped(i - firstY, h)); }); break;
                default: bottom_ = cheapestPath(w, countY, [&](int i, int x) { return difference(x, kCutMargin + i); }); break;
            }
        }
    });
    for (int& offset : left_) offset -= firstX;
    for (int& offset : right_) offset += kCutMargin;
    for (int& offset : top_) offset -= firstY;
    for (int& offset : bottom_) offset += kCutMargin;
}

double SeamMend::weight(int x, int y) const {
    if (left_.empty()) return 0;
    double share = 0;
    const int t = offsetFromBorder(x, planes_.width);
    if (std::abs(t) <= half_[0] + kFeatherRadius) {
        share = feathered(t, left_[static_cast<std::size_t>(y)], right_[static_cast<std::size_t>(y)]);
    }
    const int s = offsetFromBorder(y, planes_.height);
    if (std::abs(s) <= half_[1] + kFeatherRadius) {
        share = std::max(share, feathered(s, top_[static_cast<std::size_t>(x)], bottom_[static_cast<std::size_t>(x)]));
    }
    return share;
}

void SeamMend::values(std::size_t i, double* out) const {
    const auto w = static_cast<std::size_t>(planes_.width);
    const int x = static_cast<int>(i % w);
    const int y = static_cast<int>(i / w);
    for (std::size_t c = 0; c < 3; ++c) out[c] = planes_.channel[c][i];
    out[3] = planes_.alpha(i);
    const double m = weight(x, y);
    if (m == 0) return;
    const std::size_t from = static_cast<std::size_t>(wrapped(y + planes_.height / 2, planes_.height)) * w +
                             static_cast<std::size_t>(wrapped(x + planes_.width / 2, planes_.width));
    for (std::size_t c = 0; c < 3; ++c) out[c] += m * (static_cast<double>(planes_.channel[c][from]) - out[c]);
    out[3] += m * (planes_.alpha(from) - out[3]);
}

SourcePlanes mendSeams(const SourcePlanes& planes, double blendWidth) {
    const SeamMend mend(planes, blendWidth);
    SourcePlanes mended;
    mended.width = planes.width;
    mended.height = planes.height;
    mended.sixteenBit = planes.sixteenBit;
    for (std::size_t c = 0; c < planes.planeCount(); ++c) mended.channel[c].resize(planes.pixelCount());
    parallelFor(planes.pixelCount(), 65536, [&](std::size_t begin, std::size_t end) {
        double values[4];
        for (std::size_t i = begin; i < end; ++i) {
            mend.values(i, values);
            for (std::size_t c = 0; c < planes.planeCount(); ++c) mended.channel[c][i] = static_cast<float>(values[c]);
        }
    });
    return mended;
}

SourcePixels mendedPixels(const SourcePlanes& planes, double blendWidth) {
    const SeamMend mend(planes, blendWidth);
    return pixelsOf(planes.width, planes.height, planes.sixteenBit, [&](std::size_t i, double* values) { mend.values(i, values); });
}

}  // namespace corvane
