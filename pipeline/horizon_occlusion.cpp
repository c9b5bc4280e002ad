/*
 * Adds up weighted horizon looks in shared 64-bit sums, family by family, with the lines of one
 * family split into bands that run in parallel. Once the last family is in, the sums are narrowed
 * to the occluded fraction and, on request, normalised to unit bent normals. The two functions at
 * the end work on those finished fields: one applies the intensity, the other packs the normals
 * into pixels.
 */
#include "pipeline/horizon_occlusion.h"

#include "pipeline/horizon_lines.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/setting_limits.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace corvane {

namespace {

using namespace horizon;

// What the pixels gather over the families: the occluded fraction, and the
// bent normal's three sums when asked for.
struct Sums {
    // One total per pixel, in 64 bits because 64 looks (32 families, two directions each) are
    // added before the single rounding to float.
    std::vector<double> occluded;
    std::vector<double> bent;  ///< three per pixel, or empty
};

// The lines of one family that start at starts[begin, end). Every pixel lies
// on exactly one line of a family, so bands of lines write disjoint pixels.
void sweepLines(const FieldView& field, const Lines& lines, const Reach& reach, const std::vector<LineStart>& starts,
                std::size_t begin, std::size_t end, Sums& sums) {
    const bool bent = !sums.bent.empty();
    const double weight = lines.family.weight;
    // Local to the band, since bands run at the same time and traceLine writes to both buffers;
    // within the band they are reused from line to line.
    LineScratch scratch;
    LineHorizons looks;
    looks.withBent = bent;
    for (std::size_t s = begin; s < end; ++s) {
        const LineStart start = starts[s];
        traceLine(field, lines, reach, start, scratch, looks);
        for (std::int64_t k = 0; k < looks.pixels; ++k) {
            // Look k belongs to the pixel k steps from the start: with step 3, shift -1 and start
            // (0, 5), k = 2 lands on major 6, minor 3.
            const std::size_t i = lines.pixelIndex(start.major + k * lines.family.step, start.minor + k * lines.family.shift);
            const Horizon& along = looks.along[static_cast<std::size_t>(k)];
            const Horizon& against = looks.against[static_cast<std::size_t>(k)];
            // Along the major axis, then against it.
            sums.occluded[i] = sums.occluded[i] + weight * along.occluded;
            sums.occluded[i] = sums.occluded[i] + weight * against.occluded;
            if (!bent) continue;
            double* b = sums.bent.data() + 3 * i;
            for (int axis = 0; axis < 3; ++axis) {
                b[axis] = b[axis] + weight * along.open[axis];
                b[axis] = b[axis] + weight * against.open[axis];
            }
        }
    }
}

}  // namespace

Horizons horizons(const Field& field, int width, int height, const MapSettings& settings, bool withBentNormals) {
    if (const auto refusal = searchRadiusRefusal(settings.searchRadius)) throw std::invalid_argument(*refusal);
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    Horizons out;
    ArrayBuilder<float> occluded(n);
    ArrayBuilder<float> bent(withBentNormals ? 3 * n : 0);
    // An empty texture returns before any line is laid; a requested bent field is still finished,
    // with length 0.
    if (n == 0) {
        out.occluded = std::move(occluded).finish();
        if (withBentNormals) out.bent = std::move(bent).finish();
        return out;
    }
    const FieldView view{field.data(), width, height, settings.seamless};
    // K grows with the radius as well as the strength: strength 0.5 and radius 16 give 12.
    const double heightScale = (settings.heightStrength * settings.searchRadius) * 1.5;
    Sums sums;
    sums.occluded.assign(n, 0.0);
    if (withBentNormals) sums.bent.assign(3 * n, 0.0);
    // Families run one after another because their lines cross the same pixels; two at once would
    // race on the sums.
    for (const Family& family : lineFamilies()) {
        const Lines lines = linesOver(family, width, height);
        const Reach reach = reachOf(lines, settings.searchRadius, heightScale, width, height);
        const std::vector<LineStart> starts = lineStarts(lines);
        // Sizes a band by samples, not lines: a major length of 1023 gives 65536 / 1024 = 64
        // lines, and from 65536 up the quotient is 0, so max keeps it at 1.
        const std::size_t grain = std::max<std::size_t>(1, 65536 / static_cast<std::size_t>(lines.majorLength + 1));
        parallelFor(starts.size(), grain, [&](std::size_t b0, std::size_t b1) { sweepLines(view, lines, reach, starts, b0, b1, sums); });
    }
    float* o = occluded.data();
    for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<float>(sums.occluded[i]);
    out.occluded = std::move(occluded).finish();
    if (withBentNormals) {
        float* b = bent.data();
        for (std::size_t i = 0; i < n; ++i) {
            const double x = sums.bent[3 * i];
            const double y = sums.bent[3 * i + 1];
            const double z = sums.bent[3 * i + 2];
            // Dividing by the length leaves only the direction: sums (0, 0.3, 0.4) have length 0.5
            // and give (0, 0.6, 0.8). The negated test below also catches a NaN length.
            const double length = std::sqrt((x * x + y * y) + z * z);
            // A pixel with no open sky at all keeps the plane's normal.
            if (!(length > 0)) {
                b[3 * i] = 0;
                b[3 * i + 1] = 0;
                b[3 * i + 2] = 1;
                continue;
            }
            b[3 * i] = static_cast<float>(x / length);
            b[3 * i + 1] = static_cast<float>(y / length);
            b[3 * i + 2] = static_cast<float>(z / length);
        }
        out.bent = std::move(bent).finish();
    }
    return out;
}

Field occlusionFromHorizons(const Field& occluded, double aoIntensity) {
    ArrayBuilder<float> builder(occluded.size());
    float* out = builder.data();
    for (std::size_t i = 0; i < occluded.size(); ++i) {
        const double fraction = occluded[i];
        // A fraction of 0.5 at intensity 1.5 gives 0.25; at intensity 3 it would give -0.5, which
        // the clamp raises to 0.
        out[i] = static_cast<float>(detail::clamp01(1 - fraction * aoIntensity));
    }
    return std::move(builder).finish();
}

Bytes bentNormalBytes(const Field& bent, bool directXGreen) {
    // Three floats in, four bytes out per pixel; a trailing incomplete triple is dropped by the
    // division.
    const std::size_t n = bent.size() / 3;
    ArrayBuilder<std::uint8_t> builder(4 * n);
    std::uint8_t* out = builder.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = bent[3 * i];
        // OpenGL style: green towards the top of the image, against image y.
        const double y = directXGreen ? static_cast<double>(bent[3 * i + 1]) : -static_cast<double>(bent[3 * i + 1]);
        const double z = bent[3 * i + 2];
        detail::encodeUnitVector(x, y, z, out + 4 * i);
    }
    return std::move(builder).finish();
}

}  // namespace corvane
