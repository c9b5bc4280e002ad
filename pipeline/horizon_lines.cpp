#include "pipeline/horizon_lines.h"

#include "pipeline/numeric.h"

#include <algorithm>
#include <cmath>

namespace corvane::horizon {

namespace {

// Whether m, between l and r in sweep order, lies on or below the chord l–r:
// then no later point sees it above both.
bool onOrBelowChord(const double* h, std::int64_t l, std::int64_t m, std::int64_t r) {
    return (h[m] - h[l]) * static_cast<double>(r - l) <= (h[r] - h[l]) * static_cast<double>(m - l);
}

// Whether point k sees p (farther) strictly higher than q (nearer).
bool seesHigher(const double* h, std::int64_t k, std::int64_t p, std::int64_t q) {
    return (h[p] - h[k]) * static_cast<double>(k - q) > (h[q] - h[k]) * static_cast<double>(k - p);
}

double tangentTo(const double* h, std::int64_t k, std::int64_t q, double heightScale, double sampleLength) {
    return ((h[q] - h[k]) * heightScale) / (static_cast<double>(k - q) * sampleLength);
}

// The steepest rise from the sample at h over the `window` samples on one
// side (direction −1 or 1): max(0, (h[d] − h[0]) × reciprocal[d]). The
// maximum does not depend on the order it is taken in, so four running
// maxima give the same value as one.
double windowTangent(const double* h, std::int64_t direction, std::int64_t window, const double* reciprocal) {
    const double h0 = h[0];
    double best[4] = {0, 0, 0, 0};
    std::int64_t d = 1;
    for (; d + 3 <= window; d += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const double v = (h[direction * (d + lane)] - h0) * reciprocal[d + lane];
            if (v > best[lane]) best[lane] = v;
        }
    }
    for (; d <= window; ++d) {
        const double v = (h[direction * d] - h0) * reciprocal[d];
        if (v > best[0]) best[0] = v;
    }
    return std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
}

// Floor division for a positive divisor.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

const std::array<Family, kHorizonFamilies>& lineFamilies() {
    // The weights are (next angle − previous angle) / 2 over the full turn,
    // each the nearest double, so that no math library's rounding moves them.
    static const std::array<Family, kHorizonFamilies> families{{
        {false, 5, -1, 0.01949478259434233},   // (dx, dy) = (1, −5)
        {false, 4, -1, 0.009895856040141385},  // (1, −4)
        {false, 3, -1, 0.010784952803368518},  // (1, −3)
        {false, 5, -2, 0.011291808825216637},  // (2, −5)
        {false, 2, -1, 0.016512025055038855},  // (1, −2)
        {false, 3, -2, 0.014312286762175044},  // (2, −3)
        {false, 4, -3, 0.015708239547250296},  // (3, −4)
        {true, 1, -1, 0.022583617650433273},   // (1, −1)
        {true, 4, -3, 0.015708239547250296},   // (4, −3)
        {true, 3, -2, 0.014312286762175044},   // (3, −2)
        {true, 2, -1, 0.016512025055038855},   // (2, −1)
        {true, 5, -2, 0.011291808825216637},   // (5, −2)
        {true, 3, -1, 0.010784952803368518},   // (3, −1)
        {true, 4, -1, 0.009895856040141385},   // (4, −1)
        {true, 5, -1, 0.01949478259434233},    // (5, −1)
        {true, 1, 0, 0.03141647909450059},     // (1, 0)
        {true, 5, 1, 0.01949478259434233},     // (5, 1)
        {true, 4, 1, 0.009895856040141385},    // (4, 1)
        {true, 3, 1, 0.010784952803368518},    // (3, 1)
        {true, 5, 2, 0.011291808825216637},    // (5, 2)
        {true, 2, 1, 0.016512025055038855},    // (2, 1)
        {true, 3, 2, 0.014312286762175044},    // (3, 2)
        {true, 4, 3, 0.015708239547250296},    // (4, 3)
        {true, 1, 1, 0.022583617650433273},    // (1, 1)
        {false, 4, 3, 0.015708239547250296},   // (3, 4)
        {false, 3, 2, 0.014312286762175044},   // (2, 3)
        {false, 2, 1, 0.016512025055038855},   // (1, 2)
        {false, 5, 2, 0.011291808825216637},   // (2, 5)
        {false, 3, 1, 0.010784952803368518},   // (1, 3)
        {false, 4, 1, 0.009895856040141385},   // (1, 4)
        {false, 5, 1, 0.01949478259434233},    // (1, 5)
        {false, 1, 0, 0.03141647909450059},    // (0, 1)
    }};
    return families;
}

Lines linesOver(const Family& family, std::int64_t width, std::int64_t height) {
    Lines lines{};
    lines.family = family;
    lines.majorLength = family.xMajor ? width : height;
    lines.minorLength = family.xMajor ? height : width;
    const double p = family.step;
    const double q = family.shift;
    const double length = std::sqrt(p * p + q * q);
    lines.sampleLength = length / p;
    lines.along[0] = (family.xMajor ? p : q) / length;
    lines.along[1] = (family.xMajor ? q : p) / length;
    return lines;
}

std::vector<LineStart> lineStarts(const Lines& lines) {
    const std::int64_t p = lines.family.step;
    const std::int64_t q = lines.family.shift;
    std::vector<LineStart> starts;
    for (std::int64_t u = 0; u < std::min(p, lines.majorLength); ++u) {
        for (std::int64_t v = 0; v < lines.minorLength; ++v) starts.push_back({u, v});
    }
    // Past the first `step` columns a line starts where its predecessor's minor coordinate leaves the field.
    const std::int64_t vBegin = q > 0 ? 0 : std::max<std::int64_t>(0, lines.minorLength + q);
    const std::int64_t vEnd = q > 0 ? std::min<std::int64_t>(q, lines.minorLength) : (q < 0 ? lines.minorLength : 0);
    for (std::int64_t u = p; u < lines.majorLength; ++u) {
        for (std::int64_t v = vBegin; v < vEnd; ++v) starts.push_back({u, v});
    }
    return starts;
}

Reach reachOf(const Lines& lines, double searchRadius, double heightScale, std::int64_t width, std::int64_t height) {
    // Beyond twice the longer side a wrapped line only meets the texture again,
    // and a clamped one only the border: the cap bounds the work.
    const double cap = 2 * static_cast<double>(std::max(width, height));
    const double reach = std::min(searchRadius, cap);
    Reach out{0, heightScale, {}};
    if (!(reach > 0)) return out;
    // The most samples whose distance stays within the reach.
    auto m = static_cast<std::int64_t>(std::floor(reach / lines.sampleLength));
    while (static_cast<double>(m + 1) * lines.sampleLength <= reach) ++m;
    while (m > 0 && static_cast<double>(m) * lines.sampleLength > reach) --m;
    out.window = m;
    if (m <= kScanWindow) {
        out.reciprocals.resize(static_cast<std::size_t>(m + 1));
        for (std::int64_t d = 1; d <= m; ++d) {
            out.reciprocals[static_cast<std::size_t>(d)] = heightScale / (static_cast<double>(d) * lines.sampleLength);
        }
    }
    return out;
}

void sweepTangents(const double* h, std::int64_t n, std::int64_t window, std::int64_t stride, double heightScale,
                   double sampleLength, std::vector<std::int64_t>& hull, std::vector<double>& tangent) {
    const std::int64_t queries = n > window ? (n - 1 - window) / stride + 1 : 0;
    tangent.assign(static_cast<std::size_t>(queries), 0.0);
    if (window <= 0) return;
    auto isQuery = [&](std::int64_t k) { return k >= window && (k - window) % stride == 0; };
    auto slot = [&](std::int64_t k) -> double& { return tangent[static_cast<std::size_t>((k - window) / stride)]; };

    // The window of point k is [k − window, k − 1]. Cut the sweep into blocks of
    // `window` points: the window is the part of k's own block before it, plus
    // the part of the previous block from k − window on.
    //
    // Own block: the upper hull of the points so far, restarted at each block;
    // once k is added, the hull vertex before it is the one k sees highest.
    hull.clear();
    for (std::int64_t k = 0; k < n; ++k) {
        if (k % window == 0) hull.clear();
        while (hull.size() >= 2 && onOrBelowChord(h, hull[hull.size() - 2], hull.back(), k)) hull.pop_back();
        if (isQuery(k) && !hull.empty()) slot(k) = std::max(0.0, tangentTo(h, k, hull.back(), heightScale, sampleLength));
        hull.push_back(k);
    }
    // Previous block: its upper hull grown from its end backwards, one point
    // per step back of k; the heights a point sees along such a hull rise to
    // one peak and fall, so bisection finds the highest.
    for (std::int64_t blockStart = window; blockStart < n; blockStart += window) {
        hull.clear();
        for (std::int64_t i = window - 1; i >= 0; --i) {
            const std::int64_t added = blockStart - window + i;
            while (hull.size() >= 2 && onOrBelowChord(h, added, hull.back(), hull[hull.size() - 2])) hull.pop_back();
            hull.push_back(added);
            const std::int64_t k = blockStart + i;
            if (k >= n || !isQuery(k)) continue;
            std::size_t lo = 0;
            std::size_t hi = hull.size() - 1;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (seesHigher(h, k, hull[mid + 1], hull[mid])) lo = mid + 1;
                else hi = mid;
            }
            slot(k) = std::max(slot(k), tangentTo(h, k, hull[lo], heightScale, sampleLength));
        }
    }
}

void traceLine(const FieldView& field, const Lines& lines, const Reach& reach, LineStart start, LineScratch& scratch,
               LineHorizons& out) {
    const std::int64_t p = lines.family.step;
    const std::int64_t q = lines.family.shift;
    // The line's pixels inside the field.
    std::int64_t pixels = 0;
    while (start.major + pixels * p < lines.majorLength && start.minor + pixels * q >= 0 &&
           start.minor + pixels * q < lines.minorLength) {
        ++pixels;
    }
    out.pixels = pixels;
    const std::int64_t m = reach.window;
    // One sample per major unit, from a window before the first pixel to a window after the last.
    const std::int64_t n = (pixels - 1) * p + 2 * m + 1;
    scratch.profile.resize(static_cast<std::size_t>(n));
    const std::int64_t width = field.width;
    const std::int64_t height = field.height;
    const bool xMajor = lines.family.xMajor;
    // The minor coordinate in whole steps and the fraction's numerator (in
    // [0, p)), kept by adding the shift per sample instead of dividing.
    std::int64_t steps = floorDiv(-m * q, p);
    std::int64_t rest = -m * q - steps * p;
    double fraction[5];
    for (std::int64_t r = 0; r < p; ++r) fraction[r] = static_cast<double>(r) / static_cast<double>(p);
    // A pixel of the field by major and minor coordinate, with the edge rule.
    auto read = [&](std::int64_t major, std::int64_t minor) -> double {
        const std::int64_t x = xMajor ? major : minor;
        const std::int64_t y = xMajor ? minor : major;
        if (x >= 0 && x < width && y >= 0 && y < height) return field.data[y * width + x];
        return field.data[detail::edgeCoord(y, height, field.wrap) * width + detail::edgeCoord(x, width, field.wrap)];
    };
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t major = start.major + (i - m);
        const std::int64_t minor = start.minor + steps;
        const double v0 = read(major, minor);
        // On a pixel centre the line reads that pixel; between two, their linear blend.
        scratch.profile[static_cast<std::size_t>(i)] = rest == 0 ? v0 : v0 + (read(major, minor + 1) - v0) * fraction[rest];
        rest += q;
        if (rest >= p) {
            rest -= p;
            ++steps;
        } else if (rest < 0) {
            rest += p;
            --steps;
        }
    }
    const bool bent = out.withBent;
    auto fill = [&](std::vector<Horizon>& looks, auto tangentOf, double sign) {
        looks.resize(static_cast<std::size_t>(pixels));
        for (std::int64_t k = 0; k < pixels; ++k) {
            const double t = tangentOf(k);
            Horizon& look = looks[static_cast<std::size_t>(k)];
            look.occluded = (t * t) / (t * t + 1);
            if (!bent) continue;
            // Cosine-weighted directions above the horizon θ: ∫ (cos e · u, sin e) sin e cos e de
            // over e from θ to 90° is (u cos³θ, 1 − sin³θ) / 3.
            const double sin2 = look.occluded;
            const double cos2 = 1 / (t * t + 1);
            const double horizontal = (cos2 * std::sqrt(cos2)) / 3;
            look.open[0] = sign * lines.along[0] * horizontal;
            look.open[1] = sign * lines.along[1] * horizontal;
            look.open[2] = (1 - sin2 * std::sqrt(sin2)) / 3;
        }
    };
    if (m <= kScanWindow) {
        // Every sample of the window, both ways from each pixel.
        const double* h = scratch.profile.data();
        const double* reciprocal = reach.reciprocals.data();
        scratch.tangent.resize(static_cast<std::size_t>(2 * pixels));
        for (std::int64_t k = 0; k < pixels; ++k) {
            const std::int64_t i = m + k * p;
            scratch.tangent[static_cast<std::size_t>(2 * k)] = windowTangent(h + i, -1, m, reciprocal);
            scratch.tangent[static_cast<std::size_t>(2 * k + 1)] = windowTangent(h + i, 1, m, reciprocal);
        }
        std::vector<double>& t = scratch.tangent;
        fill(out.against, [&](std::int64_t k) { return t[static_cast<std::size_t>(2 * k)]; }, -1);
        fill(out.along, [&](std::int64_t k) { return t[static_cast<std::size_t>(2 * k + 1)]; }, 1);
        return;
    }
    // Each look needs the pixels and the window on its own side.
    const std::int64_t sweepLength = n - m;
    // Looking back (towards smaller major coordinates): sweep forwards.
    sweepTangents(scratch.profile.data(), sweepLength, m, p, reach.heightScale, lines.sampleLength, scratch.hull,
                  scratch.tangent);
    fill(out.against, [&](std::int64_t k) { return scratch.tangent[static_cast<std::size_t>(k)]; }, -1);
    // Looking along: sweep backwards.
    scratch.ordered.assign(scratch.profile.rbegin(), scratch.profile.rbegin() + sweepLength);
    sweepTangents(scratch.ordered.data(), sweepLength, m, p, reach.heightScale, lines.sampleLength, scratch.hull,
                  scratch.tangent);
    fill(out.along, [&](std::int64_t k) { return scratch.tangent[static_cast<std::size_t>(pixels - 1 - k)]; }, 1);
}

}  // namespace corvane::horizon
