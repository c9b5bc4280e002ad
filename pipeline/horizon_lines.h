#pragma once

// The lines of the reference-quality occlusion and the sweep along one of
// them. Internal to the pipeline; horizon_occlusion.h tells the whole method.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::horizon {

/// A field read with the occlusion's edge rule: wrap, or clamp to the border.
struct FieldView {
    const float* data;
    std::int64_t width;
    std::int64_t height;
    bool wrap;
};

/// A family of parallel lines through pixel centres, for one azimuth and its
/// opposite: each line steps `step` pixels along its major axis (x or y) and
/// `shift` pixels along the other from one pixel centre to the next.
struct Family {
    bool xMajor;
    int step;       ///< > 0
    int shift;      ///< |shift| ≤ step
    double weight;  ///< the share of the full turn each of its two azimuths stands for
};

/// The azimuths of the directions (dx, dy) with whole components of at most
/// 4 and no common factor, and those of (5, 1) and (5, 2) turned and
/// mirrored, which fill the widest gaps: 64 azimuths, at most 11.3° apart,
/// each weighted by half the angles to its neighbours, in 32 families from
/// −90° (exclusive) to 90°.
inline constexpr int kHorizonFamilies = 32;
const std::array<Family, kHorizonFamilies>& lineFamilies();

/// A family laid over a width × height field.
struct Lines {
    Family family;
    std::int64_t majorLength;
    std::int64_t minorLength;
    double sampleLength;  ///< pixels along the line per major unit
    double along[2];      ///< the unit direction of increasing major coordinate, image axes (x right, y down)

    std::size_t pixelIndex(std::int64_t major, std::int64_t minor) const {
        return family.xMajor ? static_cast<std::size_t>(minor * majorLength + major)
                             : static_cast<std::size_t>(major * minorLength + minor);
    }
};
Lines linesOver(const Family& family, std::int64_t width, std::int64_t height);

/// The first pixel (major, minor) of every line that crosses the field: the
/// pixels whose predecessor on their line lies outside it.
struct LineStart {
    std::int64_t major;
    std::int64_t minor;
};
std::vector<LineStart> lineStarts(const Lines& lines);

/// Windows of up to this many samples are scanned whole: at the radii the
/// panel offers that is faster than keeping a hull. Longer ones are swept.
inline constexpr std::int64_t kScanWindow = 256;

/// The samples a sweep looks over, one per major unit, and the height scale K.
struct Reach {
    std::int64_t window;
    double heightScale;
    /// For a scanned window: K / (d × sampleLength) for d = 1 … window, the
    /// rise per unit of height at each distance.
    std::vector<double> reciprocals;
};
/// The window of `searchRadius` pixels, at most twice the longer side.
Reach reachOf(const Lines& lines, double searchRadius, double heightScale, std::int64_t width, std::int64_t height);

/// One look from one pixel: the horizon's squared sine and the cosine-weighted
/// open sky's direction sums.
struct Horizon {
    double occluded;
    double open[3];
};

/// The horizons of one line's pixels, in order from its start, looking
/// towards increasing major coordinates (`along`) and back (`against`).
struct LineHorizons {
    bool withBent = false;  ///< whether `open` is filled
    std::int64_t pixels = 0;
    std::vector<Horizon> along;
    std::vector<Horizon> against;
};

/// Buffers a sweep reuses from line to line.
struct LineScratch {
    std::vector<double> profile;
    std::vector<double> ordered;
    std::vector<std::int64_t> hull;
    std::vector<double> tangent;
};

/// The horizons of the line that starts at `start`.
void traceLine(const FieldView& field, const Lines& lines, const Reach& reach, LineStart start, LineScratch& scratch,
               LineHorizons& out);

/// The steepest rise (a tangent, at least 0) seen from each query point of
/// the n heights of a profile in sweep order, `sampleLength` pixels apart,
/// over the `window` points before it; queries at window + q × stride < n,
/// written to tangent[q].
void sweepTangents(const double* heights, std::int64_t n, std::int64_t window, std::int64_t stride, double heightScale,
                   double sampleLength, std::vector<std::int64_t>& hull, std::vector<double>& tangent);

}  // namespace corvane::horizon
