// Worked examples and guards of the fast pipeline itself.

#include "pipeline/map_pipeline.h"
#include "pipeline/occlusion_samples.h"
#include "tests/support/hill.h"
#include "tests/support/known_offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// Fills all four bytes of a pixel with the same value, alpha included. The width is widened first
// so that the product is not computed in int.
Bytes uniformImage(int width, int height, std::uint8_t grey) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4, grey);
    return Bytes(px);
}

// Takes a pixel index, not a byte offset, and reads red alone, which is enough for maps whose
// three colour bytes are equal.
std::uint8_t greyAt(const Bytes& rgba, std::size_t pixel) { return rgba[4 * pixel]; }

TEST(BlurField, RadiusBelowOneReturnsTheInputArrayItself) {
    const Field field{0.25f, 0.5f, 0.75f};
    // 0.49 rounds to 0 and a negative radius counts as none; the result then shares the input's
    // storage instead of copying it.
    EXPECT_TRUE(blurField(field, 3, 1, true, 0.49).isSameArray(field));
    EXPECT_TRUE(blurField(field, 3, 1, false, -5).isSameArray(field));
    const Field blurred = blurField(field, 3, 1, true, 0.5);  // rounds to 1
    EXPECT_FALSE(blurred.isSameArray(field));
    // The middle value is the mean of its neighbours and itself: (0.25 + 0.5 + 0.75) / 3 = 0.5.
    EXPECT_FLOAT_EQ(blurred[0], 0.5f);
}

TEST(BlurField, OneRowOfOneZeroZeroWithWrapAndClamp) {
    const Field row{1.0f, 0.0f, 0.0f};
    // With wrapping, a window of three covers the entire row from any position, so each value
    // becomes 1/3. Clamping repeats the border instead: the first value is (1 + 1 + 0) / 3, the
    // second (1 + 0 + 0) / 3, the last 0.
    const Field wrapped = blurField(row, 3, 1, true, 1);
    const Field clamped = blurField(row, 3, 1, false, 1);
    // The vertical pass of one row averages three copies of each value.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(wrapped[i], static_cast<float>(static_cast<float>(1.0 / 3) * 3 / 3));
    EXPECT_FLOAT_EQ(clamped[0], 2.0f / 3);
    EXPECT_FLOAT_EQ(clamped[1], 1.0f / 3);
    EXPECT_EQ(clamped[2], 0.0f);
}

TEST(Luminance, WhiteIsOneAndInvertedWhiteIsTinyButPositive) {
    const Bytes white{255, 255, 255, 255};
    EXPECT_EQ(luminance(white.view(), 1, 1, false)[0], 1.0f);
    // Inversion has to happen in double: the float just below 1 is about 6e-8 away from it, so a
    // subtraction in float could give only 0 or something far above this bound.
    const float inverted = luminance(white.view(), 1, 1, true)[0];
    EXPECT_GT(inverted, 0.0f);
    EXPECT_LT(inverted, 1e-15f);
}

TEST(ShapeLevels, DetailIsClampedOnlyAfterContrast) {
    // Detail 2 takes 0.9 to 0.5 + 0.4 × 2 = 1.3, and contrast 0.5 brings that back to 0.5 + 0.8 ×
    // 0.5 = 0.9. Clamping in between would give 0.75. With contrast 1 the 1.3 reaches the final
    // clamp and becomes 1.
    MapSettings s;
    s.detailScale = 2;
    s.contrast = 0.5;
    EXPECT_FLOAT_EQ(shapeLevels(Field{0.9f}, s)[0], 0.9f);
    s.contrast = 1;
    EXPECT_EQ(shapeLevels(Field{0.9f}, s)[0], 1.0f);
}

TEST(ShapeLevels, ClosedRangeAndGammaGuards) {
    MapSettings s;
    // Equal black and white points leave no range to divide by, so the levels turn into a
    // threshold: a value at or below the point gives 0, one above it gives 1.
    s.blackPoint = 0.5;
    s.whitePoint = 0.5;
    const Field shaped = shapeLevels(Field{0.5f, 0.49f, 0.51f}, s);
    EXPECT_EQ(shaped[0], 0.0f);
    EXPECT_EQ(shaped[1], 0.0f);
    EXPECT_EQ(shaped[2], 1.0f);
    MapSettings gamma;
    gamma.midtoneGamma = 2;
    // The exponent is 1 / gamma, so a gamma above 1 brightens: 0.25 to the power 1/2 is 0.5, and
    // with gamma 0.5 the value 0.5 is squared to 0.25.
    EXPECT_FLOAT_EQ(shapeLevels(Field{0.25f}, gamma)[0], 0.5f);
    gamma.midtoneGamma = 0.5;
    EXPECT_FLOAT_EQ(shapeLevels(Field{0.5f}, gamma)[0], 0.25f);
    gamma.midtoneGamma = -3;  // taken as 0.01: everything below 1 falls to 0
    // The long literal is 0.9f widened to double, so that the expected power starts from the same
    // number as the code; it comes to about 2.7e-5.
    EXPECT_EQ(shapeLevels(Field{0.9f}, gamma)[0], static_cast<float>(std::pow(0.8999999761581421, 100.0)));
}

TEST(NormalMap, ColumnExampleAndFlatCases) {
    // For the middle pixel the height drops by 1 from the row above to the row below. Strength 2
    // makes that the vector (0, -2, 1), of length √5, hence green (1 - 0.894) × 127.5 = 13 and
    // blue (1 + 0.447) × 127.5 = 185. DirectX only flips green, to 242.
    const Field column{1.0f, 0.3f, 0.0f};
    const Bytes opengl = normalFromHeight(column, 1, 3, false, 2);
    const Bytes directx = normalFromHeight(column, 1, 3, true, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(opengl.begin() + 4, opengl.begin() + 8), (std::vector<std::uint8_t>{128, 13, 185, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(directx.begin() + 4, directx.begin() + 8), (std::vector<std::uint8_t>{128, 242, 185, 255}));
    // Two ways to have no slope, equal heights and zero strength, must give the same straight
    // normal; its 127.5 rounds up to 128.
    const Bytes flat = normalFromHeight(Field(std::vector<float>(40, 0.7f)), 8, 5, false, 3);
    const Bytes noSlope = normalFromHeight(Field{0.1f, 0.9f, 0.4f, 0.0f}, 2, 2, false, 0);
    for (const Bytes* map : {&flat, &noSlope}) {
        for (std::size_t i = 0; i < map->size(); i += 4) {
            EXPECT_EQ(std::vector<std::uint8_t>(map->begin() + i, map->begin() + i + 4), (std::vector<std::uint8_t>{128, 128, 255, 255}));
        }
    }
}

// The convention checked from outside the formula: a baked hill's normals,
// read as a renderer reads the map, point away from the peak on every flank.
// A sign slipped in the kernels and the transcription alike fails here.
TEST(NormalMap, HillFlanksFaceAwayFromThePeakAsRenderersReadThem) {
    constexpr int size = 64;
    const Bytes hill(fixtures::hillImage(size));
    for (const bool directX : {false, true}) {
        SCOPED_TRACE(directX ? "DirectX style" : "OpenGL style, the default");
        MapSettings s = MapSettings::defaults(MapKind::normal);
        s.directXGreen = directX;
        const Bytes normals = bakeMap(MapKind::normal, hill.view(), size, size, s).rgba();
        // Tells the reader which convention the map uses, so the facing that comes back has y
        // towards the top edge in both styles and the checks below need no second version.
        const auto facing = [&](int x, int y) { return fixtures::readNormal(normals.data() + 4 * (y * size + x), directX); };

        const auto top = fixtures::hillFlank(size, fixtures::Side::top);
        const auto bottom = fixtures::hillFlank(size, fixtures::Side::bottom);
        const std::uint8_t topGreen = normals[4 * (top.y * size + top.x) + 1];
        // Looks at the raw byte before any decoding: the two styles must put green on opposite
        // sides of 128 for the same flank.
        EXPECT_EQ(topGreen > 128, !directX) << "green on the flank facing the top: " << +topGreen;
        EXPECT_GT(facing(top.x, top.y).y, 0.1);
        EXPECT_LT(facing(bottom.x, bottom.y).y, -0.1);

        const double centre = (size - 1) / 2.0;
        int flankPixels = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double outX = x - centre;
                const double outY = centre - y;  // towards the top edge
                // Distance from the centre in units of half the image size. Only the ring from
                // 0.25 to 0.85 is checked, which leaves out the peak and the rim.
                const double r = std::hypot(outX, outY) / (size / 2.0);
                if (r < 0.25 || r > 0.85) continue;
                const fixtures::Facing n = facing(x, y);
                // A positive dot product with the outward direction means the normal leans away
                // from the peak, whatever its steepness.
                ASSERT_GT(n.x * outX + n.y * outY, 0) << "at (" << x << ", " << y << ")";
                ++flankPixels;
            }
        }
        // Guards against a loop that skipped everything: the ring covers roughly π × (0.85² -
        // 0.25²) × 32², about 2100 pixels.
        EXPECT_GT(flankPixels, 1000);
    }
}

TEST(OcclusionSamples, DefaultRadiusKeepsTheKnownOffsets) {
    const auto& expected = fixtures::defaultRadiusOffsets();
    const auto directions = occlusionSamples(24);
    for (int d = 0; d < kOcclusionDirections; ++d) {
        std::vector<std::pair<int, int>> kept;
        for (const OcclusionSample& s : directions[static_cast<std::size_t>(d)]) {
            kept.emplace_back(static_cast<int>(s.dx), static_cast<int>(s.dy));
            // Compared exactly, so dist must be the double-precision root of the stored
            // whole-pixel offsets, not the radius before rounding.
            EXPECT_EQ(s.dist, std::sqrt(static_cast<double>(s.dx * s.dx + s.dy * s.dy)));
        }
        EXPECT_EQ(kept, expected[static_cast<std::size_t>(d)]) << "direction " << d;
    }
    const auto wide = occlusionSamples(64);
    // At radius 64 direction 3 keeps a single sample, and direction 9 mirrors it. The assert
    // guards the element access that follows.
    ASSERT_EQ(wide[3].size(), 1u);
    EXPECT_EQ(wide[3][0].dy, 3);
    EXPECT_EQ(wide[9][0].dy, -3);
    const auto small = occlusionSamples(2);
    // The number of samples differs between directions, two here and one in direction 2, so code
    // that walks them has to go by each list's size.
    ASSERT_EQ(small[0].size(), 2u);
    EXPECT_EQ(small[0][1].dx, 2);
    EXPECT_EQ(small[2].size(), 1u);
}

TEST(AmbientOcclusion, LowPixelInAFlatFieldIsTheOnlyOccludedOne) {
    const int w = 9;
    const int h = 9;
    std::vector<float> values(w * h, 0.1f);
    // The dip is pixel 40 of 81. Its surroundings rise above it and occlude it; for the other
    // pixels a lower spot hides nothing, so they must stay at exactly 1.
    values[4 * w + 4] = 0;
    const Field ao = ambientOcclusion(Field(values), w, h, MapSettings{});
    for (int i = 0; i < w * h; ++i) {
        if (i == 4 * w + 4) {
            EXPECT_NEAR(ao[i], 0.1652, 5e-5);
        } else {
            EXPECT_EQ(ao[i], 1.0f) << i;
        }
    }
    // 0.1652 × 255 = 42.1, which rounds to 42.
    EXPECT_EQ(greyAt(fieldToGray(ao), 4 * w + 4), 42);
}

TEST(AmbientOcclusion, SeamlessReadsTheOppositeBorder) {
    // A high column at the right edge darkens the left edge only when wrapping.
    const int w = 16;
    const int h = 4;
    std::vector<float> values(w * h, 0.2f);
    for (int y = 0; y < h; ++y) values[y * w + w - 1] = 1.0f;
    MapSettings s;
    // The search reaches 4 pixels. From x = 0 the high column at x = 15 is one step away when
    // wrapping, but out of reach otherwise, where reads past the border find the same 0.2 and
    // leave the pixel open.
    s.searchRadius = 4;
    s.seamless = true;
    EXPECT_LT(ambientOcclusion(Field(values), w, h, s)[0], 1.0f);
    s.seamless = false;
    EXPECT_EQ(ambientOcclusion(Field(values), w, h, s)[0], 1.0f);
}

TEST(CavityAndRoughness, UniformInputsGiveTheKnownGreys) {
    // Cavity from a uniform blurred luminance, with the cavity defaults.
    const MapSettings cavity = MapSettings::defaults(MapKind::cavity);
    // The cavity defaults scale detail by 1.6 around 0.5, so 0.45 is shaped to 0.42; that small
    // difference from the blurred value already darkens 128 to 91. 0.55 mirrors it to 164, 0.5
    // does not move, and 0.75 runs into the upper clamp.
    const std::pair<float, std::uint8_t> cavityCases[] = {{0.45f, 91}, {0.55f, 164}, {0.5f, 128}, {0.75f, 255}};
    for (auto [luma, expected] : cavityCases) {
        const Field blurred(std::vector<float>(4, luma));
        EXPECT_EQ(greyAt(fieldToGray(cavityFromHeight(shapeLevels(blurred, cavity), blurred, cavity)), 3), expected) << luma;
    }
    // Roughness through the whole chain: 51 and 204 are luminance 0.2 and 0.8 exactly.
    const std::pair<std::uint8_t, std::uint8_t> roughCases[] = {{51, 17}, {204, 238}};
    // Dark stays dark although the roughness defaults invert the height. The distance from
    // mid-grey grows from 0.3 to about 0.43 on both sides, so the two results add up to 255.
    for (auto [source, expected] : roughCases) {
        const BakeResult result = bakeMap(MapKind::roughness, uniformImage(6, 5, source).view(), 6, 5,
                                          MapSettings::defaults(MapKind::roughness));
        const Bytes grey = mapBytes(MapKind::roughness, result);
        for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(greyAt(grey, i), expected) << +source;
    }
    // Neutral levels: shaped equals blurred, so the cavity is mid-grey everywhere.
    const Field mixed{0.1f, 0.7f, 0.33f, 1.0f};
    const Bytes neutral = fieldToGray(cavityFromHeight(shapeLevels(mixed, MapSettings{}), mixed, MapSettings{}));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(greyAt(neutral, i), 128);
}

TEST(FieldToGray, RoundsHalfUpAndClamps) {
    // 0.5 × 255 = 127.5 rounds up to 128. Values outside 0..1 are clamped, and NaN has to come out
    // as 0, since converting it straight to an integer is undefined.
    const Bytes grey = fieldToGray(Field{0.5f, 0.0f, 1.0f, -0.2f, 1.7f, std::numeric_limits<float>::quiet_NaN()});
    const std::uint8_t expected[] = {128, 0, 255, 0, 255, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(grey[4 * i], expected[i]);
        EXPECT_EQ(grey[4 * i + 1], expected[i]);
        EXPECT_EQ(grey[4 * i + 2], expected[i]);
        EXPECT_EQ(grey[4 * i + 3], 255);
    }
    EXPECT_TRUE(fieldToGray(Field(std::vector<float>{})).empty());
}

TEST(Histogram, SamplesEveryFourthPixelAndScalesToTheFullestBin) {
    auto bins = histogram(Bytes{0, 0, 0, 255}.view());
    // One sample fills one bin, and the fullest bin is scaled to 100 whatever its count.
    EXPECT_EQ(bins[0], 100);
    for (std::size_t i = 1; i < 64; ++i) EXPECT_EQ(bins[i], 0);
    // 5 × 1: pixels 0 (white) and 4 (mid-grey) are sampled, the three black ones are not.
    std::vector<std::uint8_t> row(20, 0);
    // Colours pixel 0, bytes 0 to 2, and pixel 4, bytes 16 to 18. The other bytes stay 0, so a
    // count in bin 0 would mean a skipped pixel was read.
    for (int c = 0; c < 3; ++c) {
        row[c] = 255;
        row[16 + c] = 128;
    }
    bins = histogram(row);
    // 64 bins over 256 levels put four levels in each: 255 falls in bin 63 and 128 in bin 32. Both
    // hold one sample, so both are the fullest.
    EXPECT_EQ(bins[63], 100);
    EXPECT_EQ(bins[32], 100);
    EXPECT_EQ(bins[0], 0);
    // No samples means no fullest bin to scale by; the result is zeros.
    EXPECT_EQ(histogram(ByteView{}), (std::array<int, 64>{}));
    // A last sample without its blue byte cannot be read.
    EXPECT_THROW(histogram(std::vector<std::uint8_t>(18, 0)), std::out_of_range);
    // Pixel 4 has its blue at byte 18, so 19 bytes suffice and its alpha may be missing.
    EXPECT_NO_THROW(histogram(std::vector<std::uint8_t>(19, 0)));
}

TEST(BakeMap, EveryKindOfAnEmptyImageIsEmpty) {
    for (MapKind kind : kAllMapKinds) {
        for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{7, 0}}) {
            const BakeResult result = bakeMap(kind, ByteView{}, w, h, MapSettings::defaults(kind));
            EXPECT_TRUE(result.field().empty()) << name(kind);
            EXPECT_TRUE(mapBytes(kind, result).empty()) << name(kind);
            // For a normal map an empty picture is still a present one: hasValue() tells the kind
            // of result apart, not whether there are pixels.
            EXPECT_EQ(result.rgba().hasValue(), kind == MapKind::normal);
        }
    }
}

TEST(BakeMap, NormalResultHoldsTheShapedHeightAndTheMap) {
    const BakeResult result = bakeMap(MapKind::normal, uniformImage(3, 2, 90).view(), 3, 2, MapSettings::defaults(MapKind::normal));
    // One float per pixel in the field, four bytes per pixel in the map.
    EXPECT_EQ(result.field().size(), 6u);
    EXPECT_EQ(result.rgba().size(), 24u);
    // Baked with the normal map's settings on purpose: with the same levels and blur, the field
    // kept beside the normals must equal the height map.
    const BakeResult height = bakeMap(MapKind::height, uniformImage(3, 2, 90).view(), 3, 2, MapSettings::defaults(MapKind::normal));
    EXPECT_EQ(result.field(), height.field());
}

TEST(Guards, ShortInputsRaiseRangeErrors) {
    // The last pixel's alpha is never read.
    EXPECT_NO_THROW(luminance(std::vector<std::uint8_t>(4 * 5 + 3, 0), 3, 2, false));
    // Six pixels: the last one starts at byte 20 and its blue is byte 22, so 23 bytes are enough
    // and 22 are one short.
    EXPECT_THROW(luminance(std::vector<std::uint8_t>(4 * 5 + 2, 0), 3, 2, false), std::out_of_range);
    const Field five(std::vector<float>(5, 0.5f));
    EXPECT_THROW(blurField(five, 3, 2, true, 1), std::out_of_range);
    EXPECT_THROW(normalFromHeight(five, 3, 2, false, 2), std::out_of_range);
    EXPECT_THROW(ambientOcclusion(five, 3, 2, MapSettings{}), std::out_of_range);
    // The shaped field is long enough here, so it is the second argument's length that has to be
    // checked.
    EXPECT_THROW(cavityFromHeight(Field(std::vector<float>(6, 0.5f)), five, MapSettings{}), std::out_of_range);
    for (MapKind kind : kAllMapKinds) {
        EXPECT_THROW(bakeMap(kind, std::vector<std::uint8_t>(10, 0), 3, 2, MapSettings::defaults(kind)), std::out_of_range);
    }
}

TEST(Guards, ImpossibleSizesAndSettingsAreRefusedBeforeAnyWork) {
    EXPECT_THROW(luminance(ByteView{}, -1, 4, false), std::invalid_argument);
    EXPECT_THROW(bakeMap(MapKind::height, ByteView{}, 4, -2, MapSettings{}), std::invalid_argument);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Driven by the field table, so a number setting added there is covered without a change here.
    for (const SettingField& field : settingFields()) {
        if (!field.isNumber()) continue;
        for (double bad : {nan, inf, -inf}) {
            MapSettings s;
            s.*std::get<double MapSettings::*>(field.member) = bad;
            try {
                // Baking occlusion for each field shows that the settings are checked as a whole,
                // whichever kind is asked for.
                bakeMap(MapKind::ao, uniformImage(2, 2, 7).view(), 2, 2, s);
                ADD_FAILURE() << field.name << " = " << bad << " was accepted";
            } catch (const std::invalid_argument& e) {
                // The message has to contain the field's name, so that a user can tell which
                // setting was refused.
                EXPECT_NE(std::string(e.what()).find(field.name), std::string::npos) << e.what();
            }
        }
    }
    const Field field{0.5f};
    EXPECT_THROW(blurField(field, 1, 1, true, inf), std::invalid_argument);
    // A finite radius can be refused as well; the check is not just for infinities.
    EXPECT_THROW(blurField(field, 1, 1, true, 1e12), std::invalid_argument);
    // The blur's work grows with its radius: beyond the limit every kind that
    // blurs refuses the job at once, with the same words as the command line.
    for (MapKind kind : {MapKind::height, MapKind::normal, MapKind::roughness, MapKind::cavity}) {
        MapSettings s = MapSettings::defaults(kind);
        // The limit applies to the rounded radius: 256.5 would become 257 and is refused, while
        // 256.49 becomes 256 and is accepted, even on a picture only 2 pixels wide.
        s.blurRadius = 256.5;
        try {
            bakeMap(kind, uniformImage(2, 2, 7).view(), 2, 2, s);
            ADD_FAILURE() << "accepted for " << name(kind);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "blur radius 256.5 is larger than 256 px, the largest accepted");
        }
        s.blurRadius = 256.49;
        EXPECT_EQ(bakeMap(kind, uniformImage(2, 2, 7).view(), 2, 2, s).width(), 2);
    }
    MapSettings huge;
    // Finite, so it passes the check for NaN and infinity, yet too large for a pixel offset and
    // refused for that reason.
    huge.searchRadius = 1e300;
    EXPECT_THROW(ambientOcclusion(field, 1, 1, huge), std::invalid_argument);
    // Large but representable values are no error: a far search just reads the edges.
    huge.searchRadius = 1e6;
    // In a picture of one pixel each read comes back to that pixel, so nothing is higher and the
    // result is fully open.
    EXPECT_EQ(ambientOcclusion(field, 1, 1, huge)[0], 1.0f);
    huge.searchRadius = -1e300;  // every step radius becomes 1
    EXPECT_EQ(ambientOcclusion(field, 1, 1, huge)[0], 1.0f);
}

}  // namespace
}  // namespace corvane
