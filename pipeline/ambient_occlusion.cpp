/*
 * Computes ambient occlusion from a height field: around a pixel it finds the steepest rise in
 * each direction and darkens the pixel by their mean blocking. occlusionSamples turns the search
 * radius into pixel offsets, which the two shading functions flatten into one list with an end
 * index per direction. ambientOcclusion shades the full image, or hands over to the horizon method
 * for reference quality; ambientOcclusionSampled shades one pixel per box of a coarser grid. Rows
 * are shaded in parallel, and a task writes only its own output rows.
 */
#include "pipeline/map_pipeline.h"
#include "pipeline/horizon_occlusion.h"
#include "pipeline/numeric.h"
#include "pipeline/occlusion_samples.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"
#include "pipeline/setting_limits.h"
#include "pipeline/kernels.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

using kernels::OcclusionRow;
using kernels::OcclusionTap;

// Covers columns only. Rows past the top or bottom are resolved earlier, when the callers set the
// taps' row pointers.
struct EdgeRule {
    std::int64_t width;
    bool wrap;
};

// The plain per-pixel search, used where samples can fall beyond the border.
float occlusionAt(const OcclusionRow& job, const EdgeRule& edge, std::int64_t x) {
    const double h0 = job.row[x];
    double sum = 0;
    int i = 0;
    for (int d = 0; d < kOcclusionDirections; ++d) {
        // Starting at zero means lower ground never counts, so a direction that only falls away
        // blocks nothing.
        double best = 0;
        // The index carries on from the previous direction because the ends are running totals:
        // ends of 8 and 14 give the first direction taps 0 to 7 and the second 8 to 13.
        for (; i < job.directionEnds[d]; ++i) {
            const OcclusionTap& tap = job.taps[i];
            const std::int64_t sx = detail::edgeCoord(x + tap.dx, edge.width, edge.wrap);
            const double slope = ((tap.row[sx] - h0) * job.heightScale) / tap.dist;
            if (slope > best) best = slope;
        }
        // This is the squared sine of the angle whose tangent is `best`, so it stays below 1:
        // slope 1 adds 0.5, slope 3 adds 0.9.
        sum = sum + (best * best) / (best * best + 1);
    }
    // Flat ground gives 1, fully open. If the sum is 6, the mean is 0.5 and intensity 1 gives 0.5;
    // intensity 3 would give -0.5, which the clamp raises to 0.
    return static_cast<float>(detail::clamp01(1 - (sum / 12) * job.intensity));
}

}  // namespace

std::array<std::vector<OcclusionSample>, kOcclusionDirections> occlusionSamples(double searchRadius) {
    // The largest step is the radius itself (t = 1), so this bounds every step.
    if (const auto refusal = searchRadiusRefusal(searchRadius)) throw std::invalid_argument(*refusal);
    constexpr double pi = 3.141592653589793;
    std::array<std::vector<OcclusionSample>, kOcclusionDirections> directions;
    for (int d = 0; d < kOcclusionDirections; ++d) {
        // cos and sin of the multiples of 30° are not exact; the roundings below depend on that.
        const double angle = (d * pi) / 6;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        auto& kept = directions[static_cast<std::size_t>(d)];
        for (int j = 1; j <= 8; ++j) {
            const double t = j / 8.0;
            // The power packs the steps closer together near the pixel: radius 16 gives distances
            // 1, 2, 4, 6, 8, 10, 13 and 16.
            const double q = t == 1 ? 1.0 : std::pow(t, 1.5);
            std::int64_t r = detail::roundHalfAway(searchRadius * q);
            // With a small radius the first steps round to 0 and would compare the pixel with
            // itself.
            if (r < 1) r = 1;
            const std::int64_t dx = detail::roundHalfAway(c * static_cast<double>(r));
            const std::int64_t dy = detail::roundHalfAway(static_cast<double>(r) * s);
            // Measured to the rounded pixel, not taken from r, so the slope fits the height
            // actually read: r = 2 at 30° lands on (2, 1), at distance 2.236.
            const double dist = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (!(dist > 0)) continue;
            // Only the column is compared: a step that lands on a kept column is dropped.
            const bool seenColumn = std::any_of(kept.begin(), kept.end(), [&](const OcclusionSample& k) { return k.dx == dx; });
            if (seenColumn) continue;
            kept.push_back({dx, dy, dist});
        }
    }
    return directions;
}

Field ambientOcclusion(const Field& field, int width, int height, const MapSettings& settings) {
    if (settings.referenceQuality) {
        return occlusionFromHorizons(horizons(field, width, height, settings, false).occluded, settings.aoIntensity);
    }
    // Comes before the empty-image return, so a refused radius throws even when there is nothing
    // to shade.
    const auto directions = occlusionSamples(settings.searchRadius);
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    ArrayBuilder<float> builder(n);
    if (n == 0) return std::move(builder).finish();

    // Growing with the radius offsets the division by distance, so a given rise at the rim has the
    // same slope at any radius. Strength 0.5 and radius 16 give 12; a rise of 0.25 over 3 pixels
    // is then slope 1.
    const double heightScale = (settings.heightStrength * settings.searchRadius) * 1.5;
    const bool wrap = settings.seamless;
    std::int64_t minDx = 0;
    std::int64_t maxDx = 0;
    std::vector<OcclusionSample> samples;
    std::array<int, kOcclusionDirections> directionEnds{};
    for (int d = 0; d < kOcclusionDirections; ++d) {
        for (const OcclusionSample& s : directions[static_cast<std::size_t>(d)]) {
            samples.push_back(s);
            minDx = std::min(minDx, s.dx);
            maxDx = std::max(maxDx, s.dx);
        }
        // Dropped steps leave directions with different tap counts, so the ends are recorded
        // instead of assuming eight each.
        directionEnds[static_cast<std::size_t>(d)] = static_cast<int>(samples.size());
    }
    // Columns whose samples all stay inside the row.
    const std::int64_t interiorBegin = std::min<std::int64_t>(width, -minDx);
    // Offsets from -16 to 16 in a row of 100 leave columns 16 to 83 for the kernel, which gets no
    // edge rule. In a row of 20 the end is raised from 4 to 16, so the span is empty and no column
    // is shaded twice.
    const std::int64_t interiorEnd = std::max(interiorBegin, width - maxDx);

    const float* data = field.data();
    float* out = builder.data();
    const EdgeRule edge{width, wrap};
    const kernels::Kernels& kernel = kernels::best();
    parallelFor(static_cast<std::size_t>(height), detail::rowsPerTask(width, detail::StepCost::occlusion), [&](std::size_t y0, std::size_t y1) {
        // Allocated per task because the taps are rewritten for each row and tasks run
        // concurrently.
        std::vector<OcclusionTap> taps(samples.size());
        for (std::size_t y = y0; y < y1; ++y) {
            // Each sample's source row depends only on the row being shaded.
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const std::int64_t sy = detail::edgeCoord(static_cast<std::int64_t>(y) + samples[i].dy, height, wrap);
                taps[i] = {data + sy * width, samples[i].dx, samples[i].dist};
            }
            const OcclusionRow job{data + y * width, heightScale, settings.aoIntensity, taps.data(), directionEnds.data()};
            float* outRow = out + y * width;
            for (std::int64_t x = 0; x < interiorBegin; ++x) outRow[x] = occlusionAt(job, edge, x);
            kernel.occlusionSpan(job, outRow, interiorBegin, interiorEnd);
            for (std::int64_t x = interiorEnd; x < width; ++x) outRow[x] = occlusionAt(job, edge, x);
        }
    });
    return std::move(builder).finish();
}

Field ambientOcclusionSampled(const Field& field, int width, int height, const MapSettings& settings, int step) {
    if (step < 1) throw std::invalid_argument("sampling step must be at least 1");
    const auto directions = occlusionSamples(settings.searchRadius);
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    // Rounds up so a part-box at the edge still gets a pixel: width 10 with step 4 gives 3.
    const auto outW = static_cast<std::size_t>(width <= 0 ? 0 : (width - 1) / step + 1);
    const auto outH = static_cast<std::size_t>(height <= 0 ? 0 : (height - 1) / step + 1);
    ArrayBuilder<float> builder(outW * outH);
    if (n == 0) return std::move(builder).finish();

    // The step plays no part here: taps read the full-size field at full-size distances, so a
    // coarser grid leaves a shaded pixel's value unchanged.
    const double heightScale = (settings.heightStrength * settings.searchRadius) * 1.5;
    const bool wrap = settings.seamless;
    std::vector<OcclusionSample> samples;
    std::array<int, kOcclusionDirections> directionEnds{};
    for (int d = 0; d < kOcclusionDirections; ++d) {
        for (const OcclusionSample& s : directions[static_cast<std::size_t>(d)]) samples.push_back(s);
        directionEnds[static_cast<std::size_t>(d)] = static_cast<int>(samples.size());
    }
    // The middle pixel of each step × step box (of what is left of a last part-box).
    const auto centre = [step](std::size_t box, int length) {
        // With length 10 and step 4 the boxes are 0-3, 4-7 and 8-9, and their centres 1, 5 and 8.
        // Step 1 picks every pixel itself.
        const std::size_t first = box * static_cast<std::size_t>(step);
        const std::size_t last = std::min(static_cast<std::size_t>(length), first + static_cast<std::size_t>(step)) - 1;
        return static_cast<std::int64_t>((first + last) / 2);
    };
    const float* data = field.data();
    float* out = builder.data();
    const EdgeRule edge{width, wrap};
    parallelFor(outH, std::max<std::size_t>(1, detail::rowsPerTask(static_cast<int>(outW), detail::StepCost::occlusion)),
                [&](std::size_t oy0, std::size_t oy1) {
        std::vector<OcclusionTap> taps(samples.size());
        for (std::size_t oy = oy0; oy < oy1; ++oy) {
            const std::int64_t y = centre(oy, height);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const std::int64_t sy = detail::edgeCoord(y + samples[i].dy, height, wrap);
                taps[i] = {data + sy * width, samples[i].dx, samples[i].dist};
            }
            const OcclusionRow job{data + y * width, heightScale, settings.aoIntensity, taps.data(), directionEnds.data()};
            // The columns visited lie a step apart, not in one run, so each goes through the
            // per-pixel search with its edge rule.
            for (std::size_t ox = 0; ox < outW; ++ox) out[oy * outW + ox] = occlusionAt(job, edge, centre(ox, width));
        }
    });
    return std::move(builder).finish();
}

}  // namespace corvane
