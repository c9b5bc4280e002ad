#include "pipeline/buffer_cache.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/proxy.h"
#include "tests/support/random_inputs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

TEST(ReduceByBox, AveragesEachBoxAndKeepsThePartBoxesAtTheEdges) {
    // 5 × 3 pixels, channel c of pixel (x, y) = 10 × (y × 5 + x) + c; factor 2
    // gives 3 × 2 boxes, the last column and row of them cut by the edge.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c) rgba.push_back(static_cast<std::uint8_t>(10 * (y * 5 + x) + c));
    const Bytes reduced = reduceByBox(Bytes(rgba).view(), 5, 3, 2);
    ASSERT_EQ(reduced.size(), 3u * 2 * 4);
    // Box (0,0) holds pixels 0, 1, 5, 6: mean 30 (+c). Box (2,0) holds 4 and 9: 65 (+c).
    // Box (1,1) holds 12 and 13: 125 (+c). Box (2,1) holds 14 alone: 140 (+c).
    const std::vector<int> firstChannel{30, 50, 65, 105, 125, 140};
    for (std::size_t i = 0; i < firstChannel.size(); ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(reduced[i * 4 + c], firstChannel[i] + c) << "box " << i << " channel " << c;
    }
    // A mean half-way between two values rounds up: (0 + 1) / 2 → 1.
    const Bytes halves = reduceByBox(Bytes{0, 0, 0, 0, 1, 1, 1, 1}.view(), 2, 1, 2);
    EXPECT_EQ(halves[0], 1);
}

TEST(ReduceByBox, SixteenBitSourcesReduceAlikeAndBadFactorsAreRefused) {
    const Words words{1000, 2000, 3000, 65535, 1001, 2001, 3001, 65535};
    const Words reduced = reduceByBox(words.view(), 2, 1, 2);
    EXPECT_EQ(reduced, (Words{1001, 2001, 3001, 65535}));
    EXPECT_EQ(reduceByBox(words.view(), 2, 1, 1), words);
    EXPECT_THROW(reduceByBox(words.view(), 2, 1, 0), std::invalid_argument);
    EXPECT_THROW(reduceByBox(words.view(), 3, 1, 2), std::out_of_range);
    EXPECT_EQ(reducedLength(4096, 3), 1366);
    EXPECT_EQ(reducedLength(0, 3), 0);
}

TEST(SettingsAtReduction, DividesTheLengthsInPixelsAndTheSlopeAndNothingElse) {
    MapSettings full = MapSettings::defaults(MapKind::normal);
    full.searchRadius = 40;
    full.contrast = 1.3;
    const MapSettings reduced = settingsAtReduction(full, 4);
    EXPECT_EQ(reduced.searchRadius, 10);
    EXPECT_EQ(reduced.blurRadius, 0.25);
    EXPECT_EQ(reduced.slopeStrength, 0.5);
    MapSettings back = reduced;
    back.searchRadius = full.searchRadius;
    back.blurRadius = full.blurRadius;
    back.slopeStrength = full.slopeStrength;
    EXPECT_EQ(back, full);
    EXPECT_EQ(settingsAtReduction(full, 1), full);
}

// Recycled arrays hold the values of the bake before; every kind must still
// come out exactly as from fresh memory.
TEST(BufferCache, RebakesFromRecycledArraysEqualFreshBakesAndTheLimitHolds) {
    const int w = 512, h = 512;  // fields of 1 MiB, the smallest recycled
    const Bytes first(fixtures::photoLikeImage(w, h, 3));
    const Bytes second(fixtures::noiseImage(w, h, 4));
    std::vector<BakeResult> fresh;
    for (MapKind kind : kAllMapKinds) fresh.push_back(bakeMap(kind, second.view(), w, h, MapSettings::defaults(kind)));

    setBufferCacheLimit(std::size_t{64} << 20);
    for (MapKind kind : kAllMapKinds) bakeMap(kind, first.view(), w, h, MapSettings::defaults(kind));
    const std::size_t keptAfterFirst = cachedBufferBytes();
    EXPECT_GT(keptAfterFirst, 0u);
    for (MapKind kind : kAllMapKinds) {
        const BakeResult again = bakeMap(kind, second.view(), w, h, MapSettings::defaults(kind));
        const BakeResult& expected = fresh[static_cast<std::size_t>(index(kind))];
        EXPECT_TRUE(again.field() == expected.field() && again.rgba() == expected.rgba()) << label(kind);
    }
    EXPECT_LE(cachedBufferBytes(), bufferCacheLimit());

    setBufferCacheLimit(std::size_t{3} << 20);
    EXPECT_LE(cachedBufferBytes(), std::size_t{3} << 20);
    setBufferCacheLimit(0);
    EXPECT_EQ(cachedBufferBytes(), 0u);
}

// Sampled occlusion is the exact map read at each box's middle pixel, bit
// for bit, at the borders too (clamped and wrapped), for odd sizes and steps.
TEST(OcclusionSampled, IsTheFullMapAtEachBoxsMiddlePixel) {
    std::mt19937_64 rng(7);
    for (const bool seamless : {true, false}) {
        for (const int step : {1, 3, 4}) {
            const int width = 37, height = 22;
            const Field field(fixtures::randomField(static_cast<std::size_t>(width) * height, rng));
            MapSettings settings = MapSettings::defaults(MapKind::ao);
            settings.seamless = seamless;
            settings.searchRadius = 9;
            const Field full = ambientOcclusion(field, width, height, settings);
            const Field sampled = ambientOcclusionSampled(field, width, height, settings, step);
            const int w = reducedLength(width, step), h = reducedLength(height, step);
            ASSERT_EQ(sampled.size(), static_cast<std::size_t>(w) * h);
            for (int oy = 0; oy < h; ++oy) {
                for (int ox = 0; ox < w; ++ox) {
                    const int x = (ox * step + std::min(width, ox * step + step) - 1) / 2;
                    const int y = (oy * step + std::min(height, oy * step + step) - 1) / 2;
                    ASSERT_EQ(sampled[static_cast<std::size_t>(oy) * w + ox], full[static_cast<std::size_t>(y) * width + x])
                        << "step " << step << " seamless " << seamless << " at " << ox << ", " << oy;
                }
            }
        }
    }
    EXPECT_THROW(ambientOcclusionSampled(Field(std::vector<float>(4)), 2, 2, MapSettings::defaults(MapKind::ao), 0),
                 std::invalid_argument);
}

}  // namespace
}  // namespace corvane
