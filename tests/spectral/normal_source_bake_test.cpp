/*
 * Bakes a synthetic hill into a normal map, feeds that map back in as a source and checks what the
 * pipeline makes of it. Sources start as plain pixels; readAs then gives them a kind, and for a
 * normal-map kind the result carries a surface from which heights are taken. Results are compared
 * with bakes of the hill itself, with the source's own bytes, or with box means worked out in the
 * test. The sixteen-bit test builds its own single row of vectors and calls makeNormalSurface
 * directly.
 */
#include "pipeline/map_pipeline.h"
#include "spectral/integrated_surface.h"
#include "tests/support/hill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace corvane {
namespace {

// Pearson correlation of two fields of one size.
double correlation(const Field& a, const Field& b) {
    // Means go first and the spreads divide out, so an offset or a positive scale between the
    // fields does not lower the score. A constant field makes the divisor zero and the result NaN,
    // which fails a greater-than check. The loops run over a's length, so b must be at least as
    // long.
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(a.size());
    mb /= static_cast<double>(a.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

constexpr int kSize = 64;

SourcePixels hillSource() { return {Bytes(fixtures::hillImage(kSize)), {}, kSize, kSize}; }

// The hill's own normal map, as this program bakes one.
SourcePixels hillNormalMap(bool directX) {
    MapSettings settings = MapSettings::defaults(MapKind::normal);
    settings.directXGreen = directX;
    const BakeResult normal = bakeMap(MapKind::normal, hillSource(), settings);
    return {normal.rgba(), {}, kSize, kSize};
}

TEST(NormalMapSource, EveryKindReadsTheHeightIntegratedFromTheVectors) {
    const SourcePixels source = readAs(hillNormalMap(false), SourceKind::normalGl);
    for (MapKind kind : kAllMapKinds) {
        for (bool seamless : {false, true}) {
            MapSettings settings = MapSettings::defaults(kind);
            settings.seamless = seamless;
            const BakeResult fromNormals = bakeMap(kind, source, settings);
            // Same kind and same settings as the bake above, so only the source differs between
            // the two.
            const BakeResult fromHill = bakeMap(kind, hillSource(), settings);
            ASSERT_EQ(fromNormals.field().size(), static_cast<std::size_t>(kSize * kSize)) << name(kind);
            // The hill integrated from its normals is the hill: each map follows it.
            EXPECT_GT(correlation(fromNormals.field(), fromHill.field()), 0.97) << name(kind) << " seamless " << seamless;
        }
    }
}

TEST(NormalMapSource, NormalMapIsTheSourcesVectorsInTheConventionAsked) {
    const SourcePixels directX = hillNormalMap(true);
    const SourcePixels read = readAs(directX, SourceKind::normalDx);
    for (bool directXGreen : {false, true}) {
        MapSettings settings = MapSettings::defaults(MapKind::normal);
        settings.directXGreen = directXGreen;
        const Bytes written = bakeMap(MapKind::normal, read, settings).rgba();
        ASSERT_EQ(written.size(), directX.rgba.size());
        for (std::size_t i = 0; i < written.size(); i += 4) {
            // Switching convention mirrors green within the byte range: a source green of 100 is
            // expected as 155 when directXGreen is off, and as 100 when it is on. The checks allow
            // one level for rounding through decode and encode.
            const int green = directXGreen ? directX.rgba[i + 1] : 255 - directX.rgba[i + 1];
            ASSERT_LE(std::abs(written[i] - directX.rgba[i]), 1) << i / 4;
            ASSERT_LE(std::abs(written[i + 1] - green), 1) << i / 4;
            ASSERT_LE(std::abs(written[i + 2] - directX.rgba[i + 2]), 1) << i / 4;
            ASSERT_EQ(written[i + 3], 255);
        }
    }
}

TEST(NormalMapSource, ReadAsAnImageIsTheSourceItself) {
    const SourcePixels source = hillNormalMap(false);
    const SourcePixels asImage = readAs(source, SourceKind::image);
    EXPECT_FALSE(asImage.surface);
    for (MapKind kind : kAllMapKinds) {
        const BakeResult a = bakeMap(kind, asImage, MapSettings::defaults(kind));
        const BakeResult b = bakeMap(kind, source.rgba.view(), kSize, kSize, MapSettings::defaults(kind));
        EXPECT_EQ(a.field(), b.field()) << name(kind);
        EXPECT_EQ(a.rgba(), b.rgba()) << name(kind);
    }
}

TEST(NormalMapSource, SixteenBitVectorsAreReadAtSixteenBits) {
    // One slope too small for 8 bits: red 32768.5 ± 8 of 65535 holds it, 128 of 255 does not.
    std::vector<std::uint16_t> words;
    for (int x = 0; x < 16; ++x) {
        const auto red = static_cast<std::uint16_t>(32768 + (x < 8 ? 8 : -8));
        words.insert(words.end(), {red, 32768, 65535, 65535});
    }
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) bytes.push_back(static_cast<std::uint8_t>((w + 128) / 257));
    const SourcePixels source{Bytes(bytes), Words(words), 16, 1};
    const auto surface = makeNormalSurface(source, SourceKind::normalGl);
    const IntegratedHeight& height = surface->height(true);
    // A flat surface has range 0, so this fails if the small slopes are lost on the way in.
    EXPECT_GT(height.range, 0);
    EXPECT_LT(height.height[7], height.height[0]);  // red above half faces right: the left half falls
}

TEST(NormalMapSource, ReducedSurfaceHoldsTheBoxMeansOfTheFullOne) {
    const SourcePixels full = readAs(hillNormalMap(false), SourceKind::normalGl);
    const int factor = 3;  // 64 is no multiple: the last boxes are part-boxes
    // 64 / 3 rounds up to 22: boxes 0 to 20 cover pixels 0 to 62, and box 21 has only pixel 63.
    // The pixel arrays stay empty, so the bakes below have just the surface to work from.
    const SourcePixels reduced{{}, {}, 22, 22, reducedSurface(full.surface, factor)};
    const Field& fullHeight = full.surface->height(true).height;
    const Field& reducedHeight = reduced.surface->height(true).height;
    ASSERT_EQ(reducedHeight.size(), 22u * 22u);
    double sum = 0;
    for (int y = 0; y < 3; ++y) {
        // Output pixel 1 of the top row averages columns 3 to 5 over rows 0 to 2.
        for (int x = 0; x < 3; ++x) sum += fullHeight[static_cast<std::size_t>(y) * kSize + 3 + x];
    }
    EXPECT_FLOAT_EQ(reducedHeight[1], static_cast<float>(sum / 9));
    // The last box of the top row is one column wide and three rows high, so its mean divides by
    // 3, not 9.
    EXPECT_FLOAT_EQ(reducedHeight[21], static_cast<float>((fullHeight[63] + fullHeight[64 + 63] + fullHeight[128 + 63]) / 3.0));
    for (MapKind kind : kAllMapKinds) {
        EXPECT_EQ(bakeMap(kind, reduced, MapSettings::defaults(kind)).field().size(), 22u * 22u) << name(kind);
    }
}

}  // namespace
}  // namespace corvane
