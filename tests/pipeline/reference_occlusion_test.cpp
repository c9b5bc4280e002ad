// Reference-quality occlusion: closed forms, symmetries, the Monte-Carlo
// yardstick behind the README's error table, and the bent normals.

#include "pipeline/horizon_lines.h"
#include "pipeline/horizon_occlusion.h"
#include "pipeline/map_pipeline.h"
#include "tests/support/random_inputs.h"
#include "tests/support/ray_marched_occlusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace corvane {
namespace {

using fixtures::Pixel;

MapSettings referenceSettings(double intensity = 1) {
    MapSettings s = MapSettings::defaults(MapKind::ao);
    s.referenceQuality = true;
    s.aoIntensity = intensity;
    return s;
}

std::vector<float> fieldOf(int width, int height, const std::function<double(int, int)>& value) {
    std::vector<float> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) out[static_cast<std::size_t>(y * width + x)] = static_cast<float>(value(x, y));
    }
    return out;
}

float at(const Field& f, int width, int x, int y) { return f[static_cast<std::size_t>(y * width + x)]; }

// The cosine-weighted occluded fraction under a horizon of tangent m cos α
// on the half of the azimuths that face uphill: ∫ m²cos²α / (1 + m²cos²α) dα
// over (−90°, 90°), divided by the full turn.
double halfTurnUnderSlope(double m) { return (1 - 1 / std::sqrt(1 + m * m)) / 2; }

TEST(ReferenceOcclusion, ClosedForms) {
    const int n = 64;
    const MapSettings s = referenceSettings();
    const double k = (s.heightStrength * s.searchRadius) * 1.5;
    MapSettings clamped = s;
    clamped.seamless = false;
    struct Case {
        const char* name;
        std::vector<float> field;
        MapSettings settings;
        Pixel probe;
        double expected;
        double tolerance;
    };
    const double slope = 0.02;
    MapSettings steep = clamped;
    steep.heightStrength = 1;
    steep.searchRadius = 64;
    const double kSteep = (steep.heightStrength * steep.searchRadius) * 1.5;
    const Case cases[] = {
        {"flat plane, seamless", std::vector<float>(n * n, 0.4f), s, {0, 0}, 1.0, 0},
        {"flat plane, clamped", std::vector<float>(n * n, 0.4f), clamped, {n - 1, 7}, 1.0, 0},
        // Measured from the texture's plane, as the specified search measures: a tilt occludes uphill.
        {"tilted plane", fieldOf(n, n, [&](int x, int) { return slope * x; }), clamped, {n / 2, n / 2},
         1 - halfTurnUnderSlope(slope * k), 1e-3},
        // The wall one pixel away rises over that pixel's width: the tangent is K cos α uphill,
        // so all but a sliver of the uphill half is hidden. The two azimuths along the wall
        // see nothing, each standing for 11.3° of which half is uphill: within their share.
        {"floor at the foot of a tall step", fieldOf(n, n, [&](int x, int) { return x >= n / 2 ? 1.0 : 0.0; }), steep,
         {n / 2 - 1, n / 2}, 1 - halfTurnUnderSlope(kSteep), horizon::lineFamilies()[15].weight},
        {"top of the step", fieldOf(n, n, [&](int x, int) { return x >= n / 2 ? 1.0 : 0.0; }), steep, {n / 2, n / 2}, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Field ao = ambientOcclusion(Field(c.field), n, n, c.settings);
        EXPECT_NEAR(at(ao, n, c.probe.x, c.probe.y), c.expected, c.tolerance);
    }
}

TEST(ReferenceOcclusion, SpikeDarkensNothingBeyondTheRadius) {
    const int n = 41;
    MapSettings s = referenceSettings();
    s.searchRadius = 8;
    const std::vector<float> field = fieldOf(n, n, [&](int x, int y) { return x == 20 && y == 20 ? 1.0 : 0.0; });
    const Field ao = ambientOcclusion(Field(field), n, n, s);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double distance = std::hypot(x - 20, y - 20);
            // A line's sample beside the spike blends it in up to a pixel from its centre.
            if (distance > s.searchRadius + 1) {
                EXPECT_EQ(at(ao, n, x, y), 1.0f) << x << ", " << y;
            }
        }
    }
    EXPECT_LT(at(ao, n, 21, 20), 0.9f);
    EXPECT_LT(at(ao, n, 20 + 6, 20 + 3), 1.0f);
}

TEST(ReferenceOcclusion, TurnedTextureGivesTheTurnedMapButTheSpecifiedSearchDoesNot) {
    // Grooves, and a field rough in both axes; not square, so that width and height matter.
    const int w = 48;
    const int h = 32;
    std::mt19937_64 rng(31);
    const std::vector<float> grooves = fieldOf(w, h, [](int, int y) { return y % 8 < 2 ? 0.6 : 1.0; });
    const std::vector<float> rough = fixtures::randomField(static_cast<std::size_t>(w) * h, rng);
    for (const auto* field : {&grooves, &rough}) {
        for (bool seamless : {true, false}) {
            MapSettings s = referenceSettings(1.5);
            s.seamless = seamless;
            const std::vector<float> map = ambientOcclusion(Field(*field), w, h, s).toVector();
            const std::vector<float> turnedMap = ambientOcclusion(Field(fixtures::turnedClockwise(*field, w, h)), h, w, s).toVector();
            const std::vector<float> expected = fixtures::turnedClockwise(map, w, h);
            double largest = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) largest = std::max(largest, std::abs(double(turnedMap[i]) - expected[i]));
            EXPECT_LE(largest, 1.0 / 255) << "seamless " << seamless;
        }
    }
    MapSettings specified = MapSettings::defaults(MapKind::ao);
    const std::vector<float> map = ambientOcclusion(Field(grooves), w, h, specified).toVector();
    const std::vector<float> turnedMap = ambientOcclusion(Field(fixtures::turnedClockwise(grooves, w, h)), h, w, specified).toVector();
    const std::vector<float> expected = fixtures::turnedClockwise(map, w, h);
    double largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) largest = std::max(largest, std::abs(double(turnedMap[i]) - expected[i]));
    EXPECT_GT(largest, 0.05);
}

TEST(ReferenceOcclusion, SeamlessReadsAcrossTheOppositeBorder) {
    const int n = 40;
    // A wall along the right border.
    const std::vector<float> field = fieldOf(n, n, [&](int x, int) { return x >= n - 2 ? 1.0 : 0.0; });
    MapSettings s = referenceSettings();
    s.seamless = true;
    EXPECT_LT(at(ambientOcclusion(Field(field), n, n, s), n, 0, n / 2), 0.8f);
    s.seamless = false;
    EXPECT_EQ(at(ambientOcclusion(Field(field), n, n, s), n, 0, n / 2), 1.0f);
}

TEST(ReferenceOcclusion, OtherKindsIgnoreTheSwitch) {
    const int w = 23;
    const int h = 17;
    const auto pixels = fixtures::photoLikeImage(w, h, 8);
    for (MapKind kind : kAllMapKinds) {
        if (kind == MapKind::ao) continue;
        MapSettings on = MapSettings::defaults(kind);
        on.referenceQuality = true;
        EXPECT_EQ(mapBytes(kind, bakeMap(kind, pixels, w, h, on)).toVector(),
                  mapBytes(kind, bakeMap(kind, pixels, w, h, MapSettings::defaults(kind))).toVector())
            << name(kind);
    }
}

// Long windows are swept with a hull instead of scanned: the same horizons
// but for rounding, on profiles with plateaus, steps and noise.
TEST(ReferenceOcclusion, HullSweepFindsTheSteepestRiseOfEveryWindow) {
    std::mt19937_64 rng(5);
    for (std::int64_t window : {1, 2, 3, 7, 40}) {
        for (std::int64_t stride : {1, 2, 5}) {
            for (int shape = 0; shape < 3; ++shape) {
                const std::int64_t n = window + stride * 60 + 1;
                std::vector<double> heights(static_cast<std::size_t>(n));
                for (std::int64_t i = 0; i < n; ++i) {
                    const double noise = static_cast<double>(rng() % 1000) / 1000;
                    heights[static_cast<std::size_t>(i)] = shape == 0 ? noise : shape == 1 ? std::floor(noise * 3) : std::sin(i * 0.1) + noise * 0.01;
                }
                std::vector<std::int64_t> hull;
                std::vector<double> tangent;
                horizon::sweepTangents(heights.data(), n, window, stride, 3.0, 1.25, hull, tangent);
                for (std::size_t q = 0; q < tangent.size(); ++q) {
                    const std::int64_t k = window + static_cast<std::int64_t>(q) * stride;
                    double best = 0;
                    for (std::int64_t d = 1; d <= window; ++d) {
                        best = std::max(best, ((heights[k - d] - heights[k]) * 3.0) / (d * 1.25));
                    }
                    EXPECT_NEAR(tangent[q], best, 1e-12 * (1 + best)) << window << " " << stride << " " << shape << " " << q;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- errors

struct ErrorRow {
    std::string field;
    double specifiedRmse, specifiedMax, referenceRmse, referenceMax;
};

std::vector<ErrorRow> errorTable() {
    std::vector<ErrorRow> rows;
    for (const fixtures::OcclusionField& f : fixtures::occlusionErrorFields()) {
        const std::vector<Pixel> pixels = fixtures::pixelGrid(f.width, f.height, 3, 1);
        const MapSettings s = referenceSettings();
        const std::vector<double> marched = fixtures::rayMarchedOccludedFraction(f.values, f.width, f.height, s, pixels, 64, 32, 2026);
        ErrorRow row{f.name, 0, 0, 0, 0};
        for (bool reference : {false, true}) {
            MapSettings used = s;
            used.referenceQuality = reference;
            const Field ao = ambientOcclusion(Field(f.values), f.width, f.height, used);
            double squares = 0;
            double largest = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const double error = std::abs(static_cast<double>(at(ao, f.width, pixels[i].x, pixels[i].y)) - (1 - marched[i]));
                squares += error * error;
                largest = std::max(largest, error);
            }
            const double rmse = std::sqrt(squares / static_cast<double>(pixels.size()));
            (reference ? row.referenceRmse : row.specifiedRmse) = rmse;
            (reference ? row.referenceMax : row.specifiedMax) = largest;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string tableText(const std::vector<ErrorRow>& rows) {
    std::ostringstream out;
    out << "| Field | Specified search: RMSE | maximum | Reference quality: RMSE | maximum |\n";
    out << "|---|---|---|---|---|\n";
    char line[200];
    for (const ErrorRow& r : rows) {
        std::snprintf(line, sizeof line, "| %s | %.3f | %.3f | %.3f | %.3f |\n", r.field.c_str(), r.specifiedRmse, r.specifiedMax,
                      r.referenceRmse, r.referenceMax);
        out << line;
    }
    return out.str();
}

// The README's table after its marker line, up to the first line that is not a table row.
std::string readmeTable() {
    std::ifstream readme(std::string(CORVANE_SOURCE_DIR) + "/README.md");
    std::string line;
    std::string table;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (line.rfind("<!-- occlusion errors:", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.empty() || line[0] != '|') break;
        table += line + '\n';
    }
    return table;
}

TEST(ReferenceOcclusion, MatchesTheRayMarchedReferenceAndTheReadmeSaysHowWell) {
    const std::vector<ErrorRow> rows = errorTable();
    for (const ErrorRow& r : rows) {
        SCOPED_TRACE(r.field);
        EXPECT_LE(r.referenceRmse, 0.01);
        EXPECT_LT(r.referenceRmse, r.specifiedRmse);
    }
    EXPECT_EQ(readmeTable(), tableText(rows)) << "the README's table after '<!-- occlusion errors: … -->' should read:\n"
                                              << tableText(rows);
}

// ---------------------------------------------------------------- bent normals

TEST(BentNormals, FlatFieldFacesStraightUpAndAFloorLeansAwayFromTheWall) {
    const int n = 48;
    const MapSettings s = referenceSettings();
    const Horizons flat = horizons(Field(std::vector<float>(n * n, 0.5f)), n, n, s, true);
    const Bytes flatBytes = bentNormalBytes(flat.bent, false);
    for (std::size_t i = 0; i < flatBytes.size(); i += 4) {
        ASSERT_EQ(flatBytes[i], 128);
        ASSERT_EQ(flatBytes[i + 1], 128);
        ASSERT_EQ(flatBytes[i + 2], 255);
    }
    // A wall to the right of the floor, and one below it.
    struct Case {
        const char* name;
        std::function<double(int, int)> height;
        int channel;  ///< the byte that tells the lean: red for x, green for y
        bool higher;  ///< whether leaning away raises it (green rises towards the top of the image)
    };
    const Case cases[] = {
        {"wall to the right", [&](int x, int) { return x >= n / 2 ? 1.0 : 0.0; }, 0, false},
        {"wall below", [&](int, int y) { return y >= n / 2 ? 1.0 : 0.0; }, 1, true},
    };
    MapSettings clamped = s;
    clamped.seamless = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Horizons h = horizons(Field(fieldOf(n, n, c.height)), n, n, clamped, true);
        const Bytes bytes = bentNormalBytes(h.bent, false);
        const std::size_t floor = 4 * static_cast<std::size_t>((n / 2 - 2) * n + (n / 2 - 2));
        if (c.higher) {
            EXPECT_GT(bytes[floor + c.channel], 136);
        } else {
            EXPECT_LT(bytes[floor + c.channel], 120);
        }
        EXPECT_EQ(bytes[floor + (1 - c.channel)], 128);
        // DirectX style mirrors green only.
        const Bytes mirrored = bentNormalBytes(h.bent, true);
        EXPECT_EQ(mirrored[floor], bytes[floor]);
        if (c.channel == 1) {
            EXPECT_LT(mirrored[floor + 1], 120);
        } else {
            EXPECT_EQ(mirrored[floor + 1], 128);
        }
        // Far from the wall, on the open floor, the sky is whole again.
        const std::size_t open = 4 * static_cast<std::size_t>(2 * n + 2);
        EXPECT_EQ(bytes[open + 2], 255);
    }
}

}  // namespace
}  // namespace corvane
