// Checks the reference transcription against worked examples whose numbers
// are known independently of any implementation. If these fail, the yardstick
// itself is wrong and every bit-exact comparison against it is meaningless.

#include "tests/reference/reference_pipeline.h"
#include "tests/support/known_offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvane::reference {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Floats = std::vector<float>;

// Equal channels make the luminance simply grey / 255 up to rounding, because the three weights
// add up to 1. A grey of 100, for example, comes out near 0.392.
void appendGrey(Bytes& out, std::uint8_t grey) {
    out.push_back(grey);
    out.push_back(grey);
    out.push_back(grey);
    out.push_back(255);
}

Bytes greyPixels(int count, std::uint8_t grey) {
    Bytes out;
    for (int i = 0; i < count; ++i) appendGrey(out, grey);
    return out;
}

// A deterministic source with structure in both axes, so that every chain has
// slopes, edges and values on both sides of mid-grey to work on.
Bytes texturedPixels(int width, int height) {
    // The remainders fold the growing products back into a byte, which gives sharp jumps as well
    // as slopes. Pixel (3, 2) is red 111 + 22 = 133, green 9 + 106 = 115, blue 21 + 12 = 33. Alpha
    // changes with x too, so a chain that let it leak into the luminance would give different
    // numbers.
    Bytes out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
            out.push_back(static_cast<std::uint8_t>((x * x + y * 53) % 256));
            out.push_back(static_cast<std::uint8_t>((x * 7 + y * y * 3) % 256));
            out.push_back(static_cast<std::uint8_t>(x * 5));
        }
    }
    return out;
}

// The settings of the cavity and roughness kinds, spelt out so that these
// checks do not depend on the defaults table being right.
MapSettings cavitySettings() {
    // Fields not set here keep the MapSettings defaults, so the worked cavity numbers also depend
    // on the blur, points, gamma and contrast being neutral there.
    MapSettings s;
    s.heightStrength = 1.2;
    s.detailScale = 1.6;
    return s;
}

MapSettings roughnessSettings() {
    MapSettings s;
    // Contrast is used twice in the roughness chain, once by shapeLevels and once by
    // roughnessFromHeight, so changing 1.2 moves the expected values through both steps.
    s.blurRadius = 4.0;
    s.contrast = 1.2;
    s.invertHeight = true;
    return s;
}

// ---------------------------------------------------------------- luminance

TEST(ReferenceLuminance, UsesRec709WeightsPerChannelAndIgnoresAlpha) {
    struct Case {
        Bytes pixel;
        float expected;
    };
    // One saturated channel at a time isolates its weight, while alpha takes the values 0, 17 and
    // 255 to show that it has no say. The expected values are worked out in 64 bits and narrowed
    // once, as the reference does, so that exact comparison is fair.
    const std::vector<Case> cases = {
        {{255, 0, 0, 0}, static_cast<float>(255 * 0.2126 / 255)},
        {{0, 255, 0, 17}, static_cast<float>(255 * 0.7152 / 255)},
        {{0, 0, 255, 255}, static_cast<float>(255 * 0.0722 / 255)},
        {{255, 255, 255, 0}, 1.0f},
        {{0, 0, 0, 255}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pixel));
        EXPECT_EQ(luminance(c.pixel, 1, 1, false), Floats{c.expected});
    }
}

TEST(ReferenceLuminance, InvertedWhiteIsATinyPositiveValueNotZero) {
    // The weighted sum for white falls just short of 255 in 64-bit arithmetic, so the quotient is
    // 0.9999999999999999. Stored directly it would round to 1.0f, but subtracted from one first it
    // leaves about 1.1e-16, which a float can hold. Narrowing before the inversion would give
    // exactly zero.
    const Floats inverted = luminance(greyPixels(1, 255), 1, 1, true);
    EXPECT_GT(inverted[0], 0.0f);
    EXPECT_LT(inverted[0], 1e-15f);
    EXPECT_EQ(inverted[0], static_cast<float>(1 - 0.9999999999999999));
}

TEST(ReferenceLuminance, NeedsOnlyTheColourBytesOfTheLastPixel) {
    struct Case {
        int width, height;
        std::size_t bytes;
        bool throws;
    };
    // The last alpha byte is not read, so the shortest accepted buffer is 4 × width × height − 1
    // bytes: 3 for one pixel, 7 for two and 23 for 3 x 2. One byte fewer cuts off a blue value and
    // must throw. A width of 0 reads nothing, so even an empty buffer will do.
    const std::vector<Case> cases = {
        {1, 1, 3, false}, {1, 1, 2, true}, {2, 1, 7, false}, {2, 1, 6, true}, {3, 2, 23, false}, {0, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bytes));
        const Bytes buffer(c.bytes, 200);
        if (c.throws) {
            EXPECT_THROW(luminance(buffer, c.width, c.height, false), std::out_of_range);
        } else {
            EXPECT_EQ(luminance(buffer, c.width, c.height, false).size(),
                      static_cast<std::size_t>(c.width * c.height));
        }
    }
}

// ---------------------------------------------------------------- blurField

TEST(ReferenceBlur, WrapsOrClampsAlongEachAxis) {
    const float third = static_cast<float>(1.0 / 3);
    const float twoThirds = static_cast<float>(2.0 / 3);
    struct Case {
        std::string name;
        int width, height;
        bool wrap;
        double radius;
        Floats expected;
    };
    // The single 1 sits at index 0. Clamped with radius 1, x = 0 reads the samples 1, 1, 0 and
    // gives 2/3, x = 1 reads 1, 0, 0 and gives 1/3, and x = 2 no longer reaches it. With radius 4
    // there are 9 samples, of which 5, 4 and 3 land on index 0 for x = 0, 1 and 2.
    const std::vector<Case> cases = {
        {"row wrapped", 3, 1, true, 1, {third, third, third}},
        {"row clamped", 3, 1, false, 1, {twoThirds, third, 0}},
        {"column wrapped", 1, 3, true, 1, {third, third, third}},
        {"column clamped", 1, 3, false, 1, {twoThirds, third, 0}},
        // A radius beyond the image: wrapping runs round it three times, and
        // clamping repeats the edge value for every far sample.
        {"wide radius wrapped", 3, 1, true, 4, {third, third, third}},
        {"wide radius clamped",
         3,
         1,
         false,
         4,
         {static_cast<float>(5.0 / 9), static_cast<float>(4.0 / 9), static_cast<float>(3.0 / 9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three values serve as a row or as a column. The pass along the axis of length 1
        // averages copies of one value, so the result shows the other pass alone.
        EXPECT_EQ(blurField({1, 0, 0}, c.width, c.height, c.wrap, c.radius), c.expected);
    }
}

TEST(ReferenceBlur, RadiusRoundsHalfAwayFromZero) {
    struct Case {
        double radius;
        int expectedR;  // 0: no blur
    };
    // The halves are the telling cases: 2.5 must become 3, where rounding to even would give 2,
    // and 0.5 must become 1. Rounding −0.5 gives −1, which is below 1 and so means no blur, like
    // any other negative radius here.
    const std::vector<Case> cases = {{0.49, 0}, {0.5, 1}, {1.49, 1}, {2.5, 3}, {-0.5, 0}, {-7, 0}};
    const int width = 15;
    Floats impulse(width, 0.0f);
    // With the impulse in the middle of 15 samples, the widest case, r = 3, spreads over x = 4 to
    // 10. No window that contains it meets an edge, so clamping cannot distort the measured width.
    impulse[7] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const Floats out = blurField(impulse, width, 1, false, c.radius);
        if (c.expectedR == 0) {
            EXPECT_EQ(out, impulse);
            continue;
        }
        // The impulse of height 1 is shared among 2r + 1 samples, so r = 3 gives 1/7 at the seven
        // nearest positions and exactly 0 elsewhere. Both the height and the extent therefore
        // reveal the rounded radius.
        const float tap = static_cast<float>(1.0 / (2 * c.expectedR + 1));
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(out[x], std::abs(x - 7) <= c.expectedR ? tap : 0.0f) << "x = " << x;
        }
    }
}

TEST(ReferenceBlur, ShortFieldThrowsOutOfRange) {
    // A 2 x 2 field needs four values and three are given, so the bounds check must fire on the
    // missing corner.
    EXPECT_THROW(blurField({1, 2, 3}, 2, 2, true, 1), std::out_of_range);
}

// -------------------------------------------------------------- shapeLevels

TEST(ReferenceShapeLevels, WorkedExamples) {
    struct Case {
        std::string name;
        std::function<void(MapSettings&)> set;
        float input;
        float expected;
    };
    // The points case is (0.4 − 0.2) / (0.6 − 0.2) = 0.5, and gamma g raises the value to 1 / g.
    // In the case that must not clamp early, detail 2 takes 0.9 to 1.3 and contrast 0.5 brings it
    // back to 0.9; clamping to 1 in between would give 0.75.
    const std::vector<Case> cases = {
        {"neutral passes through", [](MapSettings&) {}, 0.25f, 0.25f},
        {"neutral clamps below", [](MapSettings&) {}, -0.5f, 0.0f},
        {"neutral clamps above", [](MapSettings&) {}, 1.5f, 1.0f},
        {"black and white points", [](MapSettings& s) { s.blackPoint = 0.2, s.whitePoint = 0.6; }, 0.4f, 0.5f},
        {"equal points: at the point", [](MapSettings& s) { s.blackPoint = s.whitePoint = 0.5; }, 0.5f, 0.0f},
        {"equal points: below", [](MapSettings& s) { s.blackPoint = s.whitePoint = 0.5; }, 0.4f, 0.0f},
        {"equal points: above", [](MapSettings& s) { s.blackPoint = s.whitePoint = 0.5; }, 0.51f, 1.0f},
        // A negative span would send 0.6 to 0; the guard's span of 1/255 sends it to 1.
        {"crossed points use 1/255", [](MapSettings& s) { s.blackPoint = 0.5, s.whitePoint = 0.25; }, 0.6f, 1.0f},
        {"gamma 2 is the square root", [](MapSettings& s) { s.midtoneGamma = 2; }, 0.25f, 0.5f},
        {"gamma 0.5 squares", [](MapSettings& s) { s.midtoneGamma = 0.5; }, 0.25f, 0.0625f},
        {"gamma 1/3 cubes", [](MapSettings& s) { s.midtoneGamma = 1.0 / 3; }, 0.5f,
         static_cast<float>(std::pow(0.5, 1 / (1.0 / 3)))},
        {"gamma 4 uses pow", [](MapSettings& s) { s.midtoneGamma = 4; }, 0.0625f, 0.5f},
        {"detail is not clamped before contrast",
         [](MapSettings& s) { s.detailScale = 2, s.contrast = 0.5; }, 0.9f, 0.9f},
        {"contrast exactly 1 is skipped", [](MapSettings& s) { s.detailScale = 2; }, 0.9f, 1.0f},
        {"contrast clamps", [](MapSettings& s) { s.contrast = 3; }, 0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps one case's settings from leaking into the next, since each
        // setter changes just the fields it is about.
        MapSettings s;
        c.set(s);
        EXPECT_EQ(shapeLevels({c.input}, s), Floats{c.expected});
    }
}

TEST(ReferenceShapeLevels, NonPositiveGammaIsTakenAsOneHundredth) {
    const Floats field = {0.0f, 0.5f, 0.99f, 1.0f};
    MapSettings hundredth;
    // Gamma 0.01 means an exponent of 100, which pushes 0.99 down to about 0.366 while 0 and 1
    // stay put. The inner values are what make a wrong guard visible.
    hundredth.midtoneGamma = 0.01;
    const Floats expected = shapeLevels(field, hundredth);
    EXPECT_NEAR(expected[2], std::pow(0.99, 100), 1e-5);  // the guard must not be a no-op
    // Negative zero is listed separately because it compares equal to zero, yet its reciprocal is
    // minus infinity. A guard that tested only for values below zero would let both zeros through.
    for (double gamma : {0.0, -0.0, -2.0}) {
        MapSettings s;
        s.midtoneGamma = gamma;
        EXPECT_EQ(shapeLevels(field, s), expected) << gamma;
    }
}

// --------------------------------------------------------- normalFromHeight

using Rgba = std::array<int, 4>;

// The index counts pixels, not bytes. The channels are widened to int so that a failed comparison
// prints numbers rather than characters, and at() turns a short buffer into an exception.
Rgba pixelAt(const Bytes& rgba, int index) {
    return {rgba.at(4 * index), rgba.at(4 * index + 1), rgba.at(4 * index + 2), rgba.at(4 * index + 3)};
}

TEST(ReferenceNormal, WorkedPixels) {
    struct Case {
        std::string name;
        int width, height;
        Floats field;
        bool directX;
        double slope;
        int index;
        Rgba expected;
    };
    // In the column cases the neighbours differ by 1, which slope strength 2 turns into a tilt of
    // 2 against a z of 1. Normalised, that is 0.894 and 0.447, stored as (1 − 0.894) / 2 × 255 =
    // 13, or 242 with the sign flipped, and 185 for blue. The pixel's own height, 0.3, plays no
    // part.
    const std::vector<Case> cases = {
        // The column falls towards the bottom, so its middle faces the bottom of
        // the image: below 128 in OpenGL green (Y+ up the image), above in DirectX.
        {"column, OpenGL green", 1, 3, {1, 0.3f, 0}, false, 2, 1, {128, 13, 185, 255}},
        {"column, DirectX green", 1, 3, {1, 0.3f, 0}, true, 2, 1, {128, 242, 185, 255}},
        // The first column sees the last as its left neighbour, and the top
        // row the bottom one as the row above.
        {"left edge wraps", 3, 1, {0, 0, 1}, false, 2, 0, {242, 128, 185, 255}},
        {"top edge wraps", 1, 3, {0, 0, 1}, false, 2, 0, {128, 13, 185, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = normalFromHeight(c.field, c.width, c.height, c.directX, c.slope);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(4 * c.width * c.height));
        EXPECT_EQ(pixelAt(out, c.index), c.expected);
    }
}

TEST(ReferenceNormal, FlatWhereverASlopeCannotArise) {
    struct Case {
        std::string name;
        int width, height;
        Floats field;
        double slope;
        bool redFlat, greenFlat;
    };
    // Six values fit 3 x 2, 1 x 6 and 6 x 1 alike. On an axis of length 1 both wrapped neighbours
    // are the pixel itself, so their difference is zero whatever the field holds.
    const Floats varied = {0.1f, 0.9f, 0.4f, 0.0f, 1.0f, 0.6f};
    const std::vector<Case> cases = {
        {"constant field", 3, 2, Floats(6, 0.7f), 2, true, true},
        {"slope strength 0", 3, 2, varied, 0, true, true},
        {"width 1", 1, 6, varied, 2, true, false},
        {"height 1", 6, 1, varied, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = normalFromHeight(c.field, c.width, c.height, false, c.slope);
        bool sawSlope = false;
        for (int i = 0; i < c.width * c.height; ++i) {
            const Rgba p = pixelAt(out, i);
            if (c.redFlat) {
                EXPECT_EQ(p[0], 128) << "pixel " << i;
            }
            if (c.greenFlat) {
                EXPECT_EQ(p[1], 128) << "pixel " << i;
            }
            // Without a tilt the normal is (0, 0, 1). Its zeros are stored as 127.5 rounded up to
            // 128, and its z as 255.
            if (c.redFlat && c.greenFlat) {
                EXPECT_EQ(p[2], 255) << "pixel " << i;
            }
            EXPECT_EQ(p[3], 255);
            sawSlope = sawSlope || p[0] != 128 || p[1] != 128;
        }
        // The varied fields must still tilt along the free axis.
        EXPECT_EQ(sawSlope, !(c.redFlat && c.greenFlat));
    }
}

TEST(ReferenceNormal, ShortFieldThrowsOutOfRange) {
    EXPECT_THROW(normalFromHeight({0.5f, 0.5f, 0.5f}, 2, 2, false, 2), std::out_of_range);
}

// ------------------------------------------------------- ambientOcclusion

TEST(ReferenceOcclusion, SampleTableForTheDefaultRadius) {
    using fixtures::Offsets;
    const auto& expected = fixtures::defaultRadiusOffsets();
    const auto lists = occlusionSamples(24);
    for (int d = 0; d < 12; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        Offsets got;
        for (const Sample& s : lists[d]) {
            got.emplace_back(s.dx, s.dy);
            // The distance must belong to the rounded whole-pixel offset, not to the step length
            // that produced it. An offset of (1, 1) has to carry √2 exactly.
            EXPECT_EQ(s.dist, std::sqrt(static_cast<double>(s.dx * s.dx + s.dy * s.dy)));
        }
        // Comparing the whole list pins the order and the absence of repeats as well as the
        // offsets themselves.
        EXPECT_EQ(got, expected[d]);
    }
}

TEST(ReferenceOcclusion, SmallRadiusKeepsOneOrTwoSamples) {
    const auto lists = occlusionSamples(2);
    for (int d = 0; d < 12; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        EXPECT_GE(lists[d].size(), 1u);
        EXPECT_LE(lists[d].size(), 2u);
    }
    // These size checks are assertions, not expectations, because the lines after them index the
    // lists and must not run on a list that is too short.
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(std::make_pair(lists[0][0].dx, lists[0][0].dy), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(lists[0][1].dx, lists[0][1].dy), std::make_pair(2, 0));
    ASSERT_EQ(lists[2].size(), 1u);
    EXPECT_EQ(std::make_pair(lists[2][0].dx, lists[2][0].dy), std::make_pair(1, 1));
}

TEST(ReferenceOcclusion, VerticalDirectionsKeepOnlyTheFirstStep) {
    struct Case {
        double searchRadius;
        int firstRadius;
    };
    for (const Case& c : std::vector<Case>{{2, 1}, {24, 1}, {40, 2}, {64, 3}}) {
        SCOPED_TRACE(c.searchRadius);
        const auto lists = occlusionSamples(c.searchRadius);
        ASSERT_EQ(lists[3].size(), 1u);
        ASSERT_EQ(lists[9].size(), 1u);
        // Index 3 is a quarter turn from direction 0 and points towards higher rows; index 9 is
        // its opposite. The expected first step grows with the search radius, from 1 pixel at 24
        // to 3 at 64.
        EXPECT_EQ(std::make_pair(lists[3][0].dx, lists[3][0].dy), std::make_pair(0, c.firstRadius));
        EXPECT_EQ(std::make_pair(lists[9][0].dx, lists[9][0].dy), std::make_pair(0, -c.firstRadius));
    }
}

TEST(ReferenceOcclusion, ConstantFieldIsFullyExposed) {
    // Without a sample higher than the pixel there is nothing to raise a horizon, so the result
    // must be exactly 1, not merely close to it.
    const Floats out = ambientOcclusion(Floats(20 * 10, 0.6f), 20, 10, MapSettings{});
    EXPECT_EQ(out, Floats(20 * 10, 1.0f));
}

TEST(ReferenceOcclusion, SingleLowPixelDarkensLinearlyWithIntensity) {
    const int size = 64;
    // The low pixel is at column 33, row 30, at least 30 pixels from each border. A search of
    // radius 24 stays inside the image, so the result does not depend on whether the field wraps.
    const int low = 30 * size + 33;
    Floats field(size * size, 0.1f);
    field[low] = 0;
    struct Case {
        double intensity;
        double lowValue;
        int lowGrey;
    };
    // Half the intensity that reaches black does not give half grey, because the result is
    // clamped. At 1.5 the loss is 1 − 0.1652 = 0.8348; doubled to 1.67 at intensity 3 it would
    // fall below zero, so 0 is stored.
    const std::vector<Case> cases = {{0, 1.0, 255}, {1.5, 0.1652, 42}, {3, 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        MapSettings s;
        s.aoIntensity = c.intensity;
        const Floats out = ambientOcclusion(field, size, size, s);
        EXPECT_NEAR(out[low], c.lowValue, 5e-5);
        EXPECT_EQ(fieldToGray({out[low]})[0], c.lowGrey);
        // Samples lower than the pixel never occlude, so the neighbours stay white.
        for (int i = 0; i < size * size; ++i) {
            if (i != low) {
                // An assertion stops at the first wrong neighbour instead of reporting up to 4095
                // of them.
                ASSERT_EQ(out[i], 1.0f) << "pixel " << i;
            }
        }
    }
}

TEST(ReferenceOcclusion, SeamlessReadsAcrossTheOppositeBorder) {
    const int width = 64, height = 16;
    Floats field(width * height, 0.0f);
    // Raising the whole last column puts a wall directly to the left of the probe once x wraps
    // from 0 to 63, so several directions meet it and the darkening is plain.
    for (int y = 0; y < height; ++y) field[y * width + width - 1] = 1;
    const int probe = 8 * width;  // (0, 8): the high column is 63 pixels away unless wrapped
    MapSettings s;
    s.seamless = true;
    EXPECT_LT(ambientOcclusion(field, width, height, s)[probe], 0.9f);
    s.seamless = false;
    EXPECT_EQ(ambientOcclusion(field, width, height, s)[probe], 1.0f);
}

// ------------------------------------------------- cavity and roughness

// Runs the blurred → shaped part of a chain on a uniform field, as the chain
// does for a uniform source of that luminance.
std::pair<Floats, Floats> blurredAndShaped(float value, const MapSettings& s) {
    // Blurring a uniform field leaves its value in place up to rounding, so the input can be
    // chosen as if it were the blurred luminance. Both arrays are returned because the cavity is
    // computed from their difference.
    const Floats blurred = blurField(Floats(8 * 8, value), 8, 8, s.seamless, s.blurRadius);
    return {blurred, shapeLevels(blurred, s)};
}

TEST(ReferenceCavity, NeutralLevelsGiveMidGrey) {
    for (float v : {0.0f, 0.3f, 0.77f, 1.0f}) {
        SCOPED_TRACE(v);
        const auto [blurred, shaped] = blurredAndShaped(v, MapSettings{});
        // The pair holds blurred first, but cavityFromHeight takes shaped first. Swapping them
        // would still compile and would flip the sign of the cavity; this case could not show it,
        // since both arrays are equal here.
        const Floats cavity = cavityFromHeight(shaped, blurred, MapSettings{});
        EXPECT_EQ(fieldToGray(cavity)[0], 128);
        EXPECT_EQ(cavity[0], 0.5f);
    }
}

TEST(ReferenceCavity, DefaultsOnAUniformSource) {
    struct Case {
        float luminance;
        double expected;
        int grey;
    };
    // For 0.45, detail 1.6 gives a shaped value of 0.42, and 0.5 − (0.03 × 1.2) × 4 = 0.356, or
    // grey 91. For 0.75 the shaped value is 0.9 and the sum reaches 1.22, which the clamp brings
    // back to 1.
    const std::vector<Case> cases = {{0.45f, 0.356, 91}, {0.55f, 0.644, 164}, {0.5f, 0.5, 128}, {0.75f, 1.0, 255}};
    const MapSettings s = cavitySettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.luminance);
        const auto [blurred, shaped] = blurredAndShaped(c.luminance, s);
        const Floats cavity = cavityFromHeight(shaped, blurred, s);
        EXPECT_NEAR(cavity[0], c.expected, 1e-5);
        EXPECT_EQ(fieldToGray(cavity)[0], c.grey);
        EXPECT_EQ(cavity, Floats(cavity.size(), cavity[0]));
    }
}

TEST(ReferenceCavity, ShortBlurredFieldThrowsOutOfRange) {
    // The shaped field sets the output size, so its second value asks for a blurred value that is
    // not there.
    EXPECT_THROW(cavityFromHeight({0.5f, 0.5f}, {0.5f}, MapSettings{}), std::out_of_range);
}

TEST(ReferenceRoughness, MidGreyIsAFixedPoint) {
    // At 0.5 the inverted and plain inputs coincide and the contrast multiplies a difference of
    // zero, so equality is exact for each combination.
    for (double contrast : {0.5, 1.0, 1.2, 2.0}) {
        for (bool invert : {false, true}) {
            MapSettings s;
            s.contrast = contrast;
            s.invertHeight = invert;
            EXPECT_EQ(roughnessFromHeight({0.5f}, s), Floats{0.5f}) << contrast << " " << invert;
        }
    }
}

TEST(ReferenceRoughness, ContrastActsTwiceWithTheDefaults) {
    struct Case {
        float luminance;
        double shapedValue;
        double expected;
        int grey;
    };
    // For 0.2, shaping gives (0.2 − 0.5) × 1.2 + 0.5 = 0.14, and the second contrast gives (0.14 −
    // 0.5) × 1.2 + 0.5 = 0.068, or grey 17. With invertHeight on, the shaped value is used as it
    // is; taking one minus it would swap the two expected results.
    const std::vector<Case> cases = {{0.2f, 0.14, 0.068, 17}, {0.8f, 0.86, 0.932, 238}};
    const MapSettings s = roughnessSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.luminance);
        const auto [blurred, shaped] = blurredAndShaped(c.luminance, s);
        EXPECT_NEAR(shaped[0], c.shapedValue, 1e-6);
        const Floats rough = roughnessFromHeight(shaped, s);
        EXPECT_NEAR(rough[0], c.expected, 1e-6);
        EXPECT_EQ(fieldToGray(rough)[0], c.grey);
    }
}

TEST(ReferenceRoughness, WithoutInvertAndContrastOneIsOneMinusShaped) {
    MapSettings s;
    s.invertHeight = false;
    const Floats shaped = {0.0f, 0.25f, 0.6f, 1.0f};
    // 1 − 0.6f is not 0.4f: the difference is taken in 64 bits and rounded once.
    EXPECT_EQ(roughnessFromHeight(shaped, s), (Floats{1.0f, 0.75f, static_cast<float>(1.0 - 0.6f), 0.0f}));
}

// ------------------------------------------------------------ pixel helpers

TEST(ReferenceFieldToGray, ClampsRoundsAndIsOpaque) {
    // The list covers a tie, both ends, a value beyond each end and an ordinary value: 0.5 × 255 =
    // 127.5 rounds up to 128, and 0.2 × 255 is 51.
    const Floats field = {0.5f, 0.0f, 1.0f, -0.2f, 1.7f, 0.2f};
    const Bytes expected = {128, 128, 128, 255, 0,   0,   0,   255, 255, 255, 255, 255,
                            0,   0,   0,   255, 255, 255, 255, 255, 51,  51,  51,  255};
    EXPECT_EQ(fieldToGray(field), expected);
    EXPECT_TRUE(fieldToGray({}).empty());
}

TEST(ReferenceHistogram, WorkedExamples) {
    struct Case {
        std::string name;
        Bytes rgba;
        std::map<int, int> nonZero;  // every other bin must read 0
    };
    // Pixels that the every-fourth-pixel sampling must skip are filled with a
    // grey that would show up in bin 25 if they were read.
    auto sampled = [](std::vector<std::uint8_t> greys, int trailing) {
        Bytes out;
        for (std::size_t i = 0; i < greys.size(); ++i) {
            appendGrey(out, greys[i]);
            if (i + 1 < greys.size()) {
                // Three fillers between listed greys place them at pixels 0, 4, 8 and so on,
                // exactly where the sampling looks. None follow the last grey unless trailing asks
                // for them, so two greys make five pixels.
                for (int k = 0; k < 3; ++k) appendGrey(out, 100);
            }
        }
        for (int k = 0; k < trailing; ++k) appendGrey(out, 100);
        return out;
    };
    // A bin spans four grey levels, so 128 lands in bin 32 and 255 in bin 63. Counts are scaled to
    // the fullest bin, not to the total: 3 and 1 read 100 and 33. The empty buffer has no fullest
    // bin and must still give all zeros.
    const std::vector<Case> cases = {
        {"one black pixel", {0, 0, 0, 255}, {{0, 100}}},
        {"4 x 1 samples the first pixel only", sampled({0}, 3), {{0, 100}}},
        {"5 x 1 samples pixels 0 and 4", sampled({0, 255}, 0), {{0, 100}, {63, 100}}},
        {"white falls into the last bin", sampled({255}, 0), {{63, 100}}},
        {"mid-grey falls into bin 32", sampled({128}, 0), {{32, 100}}},
        {"3 and 1 read 100 and 33", sampled({0, 0, 0, 255}, 0), {{0, 100}, {63, 33}}},
        {"2 and 1 read 100 and 50", sampled({255, 0, 255}, 0), {{0, 50}, {63, 100}}},
        {"empty buffer", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<int, 64> bins = histogram(c.rgba);
        for (int b = 0; b < 64; ++b) {
            const auto it = c.nonZero.find(b);
            EXPECT_EQ(bins[b], it == c.nonZero.end() ? 0 : it->second) << "bin " << b;
        }
    }
}

TEST(ReferenceHistogram, PartialLastSampleThrowsOutOfRange) {
    // Pixel 4 is the second one sampled and its colour sits in bytes 16 to 18. Lengths 17 and 18
    // cut it short, while 19 is enough because its alpha is not needed.
    for (std::size_t length : {17u, 18u}) {
        EXPECT_THROW(histogram(Bytes(length, 9)), std::out_of_range) << length;
    }
    EXPECT_NO_THROW(histogram(Bytes(19, 9)));
}

// ----------------------------------------------------------------- bakeMap

TEST(ReferenceBake, EachKindRunsItsChain) {
    // Unequal sides would expose a chain that swapped width and height between its steps.
    const int w = 16, h = 12;
    const Bytes src = texturedPixels(w, h);
    MapSettings s;
    // Blur, detail and contrast are all moved off neutral so that leaving out one of these steps,
    // or running it on the wrong array, changes the field.
    s.blurRadius = 1.5;
    s.detailScale = 1.3;
    s.contrast = 1.1;

    const Result height = bakeMap(MapKind::height, src, w, h, s);
    EXPECT_EQ(height.field, heightFromPixels(src, w, h, s));
    EXPECT_FALSE(height.hasRgba);
    EXPECT_EQ(bakeMap(MapKind::bump, src, w, h, s).field, height.field);

    const Result normal = bakeMap(MapKind::normal, src, w, h, s);
    EXPECT_EQ(normal.field, height.field);
    ASSERT_TRUE(normal.hasRgba);
    EXPECT_EQ(normal.rgba.size(), static_cast<std::size_t>(4 * w * h));
    EXPECT_EQ(normal.rgba, normalFromHeight(height.field, w, h, s.directXGreen, s.slopeStrength));

    const Floats lum = luminance(src, w, h, s.invertHeight);
    const Floats blurred = blurField(lum, w, h, s.seamless, s.blurRadius);
    // The cavity compares the shaped height with the blurred luminance before levels, so that
    // intermediate has to be rebuilt here. The occlusion below starts from the luminance before
    // the blur.
    EXPECT_EQ(bakeMap(MapKind::cavity, src, w, h, s).field, cavityFromHeight(height.field, blurred, s));
    EXPECT_EQ(bakeMap(MapKind::ao, src, w, h, s).field, ambientOcclusion(lum, w, h, s));

    for (MapKind kind : {MapKind::ao, MapKind::roughness, MapKind::cavity}) {
        EXPECT_FALSE(bakeMap(kind, src, w, h, s).hasRgba);
    }
}

TEST(ReferenceBake, RoughnessNeverInvertsTheLuminance) {
    const int w = 16, h = 12;
    const Bytes src = texturedPixels(w, h);
    MapSettings s;
    s.invertHeight = false;
    const Floats shaped = heightFromPixels(src, w, h, s);  // never inverted

    s.invertHeight = true;
    // invertHeight decides only whether roughness follows the shaped value or one minus it. If it
    // also inverted the luminance, the two inversions would trade places and both comparisons
    // below would fail.
    const Floats followsShaped = bakeMap(MapKind::roughness, src, w, h, s).field;
    s.invertHeight = false;
    const Floats followsInverse = bakeMap(MapKind::roughness, src, w, h, s).field;
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        // Subtracting 0.5 and adding it back can disturb the last bits, so these comparisons allow
        // a few units in the last place.
        EXPECT_FLOAT_EQ(followsShaped[i], shaped[i]) << i;
        EXPECT_FLOAT_EQ(followsInverse[i], 1 - shaped[i]) << i;
    }
}

TEST(ReferenceBake, OcclusionIgnoresBlurAndLevels) {
    const int w = 16, h = 12;
    const Bytes src = texturedPixels(w, h);
    const Floats plain = bakeMap(MapKind::ao, src, w, h, MapSettings{}).field;
    // invertHeight is left alone on purpose: it changes the luminance that the occlusion reads,
    // unlike the four settings below.
    MapSettings s;
    s.blurRadius = 6;
    s.blackPoint = 0.3;
    s.midtoneGamma = 2;
    s.contrast = 1.7;
    EXPECT_EQ(bakeMap(MapKind::ao, src, w, h, s).field, plain);
}

TEST(ReferenceBake, ShortSourceThrowsAndEmptySizeGivesEmptyMaps) {
    // This is 22 bytes, one short of the 23 that a 3 x 2 source needs. Dropping a single byte
    // would remove just the last alpha, and nothing would throw.
    const Bytes tooShort(4 * 6 - 2, 80);
    for (MapKind kind : kAllMapKinds) {
        SCOPED_TRACE(std::string(name(kind)));
        EXPECT_THROW(bakeMap(kind, tooShort, 3, 2, MapSettings{}), std::out_of_range);
        // The vector type is spelt out because bare braces would fit both the 8-bit and the 16-bit
        // overload of bakeMap and be ambiguous.
        const Result empty = bakeMap(kind, std::vector<std::uint8_t>{}, 0, 7, MapSettings{});
        EXPECT_TRUE(empty.field.empty());
        EXPECT_TRUE(empty.rgba.empty());
    }
}

}  // namespace
}  // namespace corvane::reference
