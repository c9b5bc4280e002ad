// The fast pipeline against the plain transcription, bit for bit, on every
// kernel variant this processor runs and on one thread as on all of them.

#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "tests/reference/reference_pipeline.h"
#include "tests/support/random_inputs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace corvane {
namespace {

using fixtures::noiseImage;
using fixtures::photoLikeImage;
using fixtures::randomField;
using fixtures::randomSettings;

// Lists every setting by name, so a failing random case can be rebuilt from its trace. Seventeen
// significant digits are enough to read a double back exactly.
std::string describe(const MapSettings& s) {
    std::ostringstream out;
    out.precision(17);
    for (const SettingField& field : settingFields()) {
        out << field.name << '=';
        // The table holds pointers to members of either type; isNumber tells which alternative the
        // variant holds, and std::get would throw on the other.
        if (field.isNumber()) out << s.*std::get<double MapSettings::*>(field.member);
        else out << (s.*std::get<bool MapSettings::*>(field.member) ? "true" : "false");
        out << ' ';
    }
    return out.str();
}

// Compares the bytes, so that -0 against +0 or a different NaN counts too.
template <class T>
::testing::AssertionResult sameBits(const SharedArray<T>& fast, const std::vector<T>& plain) {
    // Must come first: the loop below indexes both arrays by the length of plain.
    if (fast.size() != plain.size()) {
        return ::testing::AssertionFailure() << "sizes differ: " << fast.size() << " vs " << plain.size();
    }
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (std::memcmp(&fast[i], &plain[i], sizeof(T)) != 0) {
            // The unary plus promotes bytes to int, so they print as numbers and not as
            // characters. Two values that differ only in their bits, such as two NaNs, may still
            // print alike.
            return ::testing::AssertionFailure() << "first difference at " << i << ": " << +fast[i] << " vs " << +plain[i];
        }
    }
    return ::testing::AssertionSuccess();
}

struct Size {
    int width;
    int height;
};

// 1 × 1, single rows and columns, odd sizes, sizes narrower than the occlusion
// reach and one wide enough for every vector path.
constexpr Size kSizes[] = {{1, 1}, {1, 17}, {23, 1}, {2, 2}, {3, 5}, {9, 7}, {31, 17}, {64, 3}, {5, 70}, {97, 61}};

// Runs every test below once per pair of kernel variant and thread count. Both are process-wide
// choices, so they are set before each test and put back after it.
class Differential : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        const auto [variant, threads] = GetParam();
        // Skipping in SetUp keeps the test body from running, while TearDown still does, so the
        // defaults are restored either way.
        if (variant >= kernels::availableCount()) GTEST_SKIP() << "this processor lacks that variant";
        kernels::selectVariant(variant);
        setPipelineThreadCount(threads);
    }
    void TearDown() override {
        kernels::selectVariant(0);
        setPipelineThreadCount(0);
    }
};

TEST_P(Differential, BakeMapMatchesForEveryKindOnRandomImagesAndSettings) {
    // A fixed seed gives the same images and settings on each run. Adding or reordering draws
    // changes all the cases after them.
    std::mt19937_64 rng(20261220);
    int caseNumber = 0;
    for (const Size size : kSizes) {
        for (int repeat = 0; repeat < 6; ++repeat, ++caseNumber) {
            const auto pixels = repeat % 2 == 0 ? noiseImage(size.width, size.height, rng())
                                                : photoLikeImage(size.width, size.height, rng());
            // Settings are drawn once per repeat, so all kinds share them and one image. Repeat 0
            // uses each kind's own defaults instead, picked inside the loop.
            const MapSettings settings = repeat == 0 ? MapSettings{} : randomSettings(rng);
            for (MapKind kind : kAllMapKinds) {
                const MapSettings s = repeat == 0 ? MapSettings::defaults(kind) : settings;
                SCOPED_TRACE(std::string(name(kind)) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " case " + std::to_string(caseNumber) + ": " + describe(s));
                const BakeResult fast = bakeMap(kind, pixels, size.width, size.height, s);
                const reference::Result plain = reference::bakeMap(kind, pixels, size.width, size.height, s);
                EXPECT_EQ(fast.width(), size.width);
                EXPECT_EQ(fast.height(), size.height);
                EXPECT_TRUE(sameBits(fast.field(), plain.field));
                // Fatal on mismatch, because the next step compares the colour buffers and needs
                // both sides to agree on whether there is one.
                ASSERT_EQ(fast.rgba().hasValue(), plain.hasRgba);
                if (plain.hasRgba) {
                EXPECT_TRUE(sameBits(fast.rgba(), plain.rgba));
            }
                // The bytes of a map are its RGBA buffer if the kind makes one, otherwise its
                // field turned to gray.
                EXPECT_TRUE(sameBits(mapBytes(kind, fast), plain.hasRgba ? plain.rgba : reference::fieldToGray(plain.field)));
            }
        }
    }
}

TEST_P(Differential, StepsMatchOnRandomFieldsIncludingValuesOutsideTheUnitRange) {
    std::mt19937_64 rng(77);
    for (const Size size : kSizes) {
        // The cast comes before the product, so the multiplication is done in std::size_t.
        const std::size_t n = static_cast<std::size_t>(size.width) * size.height;
        for (int repeat = 0; repeat < 4; ++repeat) {
            const std::vector<float> values = randomField(n, rng);
            const Field field(values);
            const MapSettings s = randomSettings(rng);
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ": " + describe(s));
            const int w = size.width;
            const int h = size.height;
            // Radii past the image size wrap around more than once; 40 takes the two-pass path.
            const double radius = repeat == 3 ? 40.0 : static_cast<double>(rng() % 40) * 0.5 - 1;
            // Apart from the fixed 40, radii run from -1 to 18.5 in steps of 0.5: a draw of 0
            // gives -1, 2 gives 0 and 39 gives 18.5. Zero and negative radii are thus compared
            // too.
            for (bool wrap : {false, true}) {
                EXPECT_TRUE(sameBits(blurField(field, w, h, wrap, radius), reference::blurField(values, w, h, wrap, radius)));
            }
            EXPECT_TRUE(sameBits(shapeLevels(field, s), reference::shapeLevels(values, s)));
            EXPECT_TRUE(sameBits(normalFromHeight(field, w, h, s.directXGreen, s.slopeStrength),
                                 reference::normalFromHeight(values, w, h, s.directXGreen, s.slopeStrength)));
            EXPECT_TRUE(sameBits(ambientOcclusion(field, w, h, s), reference::ambientOcclusion(values, w, h, s)));
            // The cavity step takes two fields; an independent second one would show a mix-up
            // between them that equal inputs would hide.
            const std::vector<float> other = randomField(n, rng);
            EXPECT_TRUE(sameBits(cavityFromHeight(field, Field(other), s), reference::cavityFromHeight(values, other, s)));
            EXPECT_TRUE(sameBits(roughnessFromHeight(field, s), reference::roughnessFromHeight(values, s)));
            EXPECT_TRUE(sameBits(fieldToGray(field), reference::fieldToGray(values)));
        }
    }
}

TEST_P(Differential, HistogramAndLuminanceMatchOnBuffersOfEveryLength) {
    std::mt19937_64 rng(5);
    // Zero covers the empty buffer, and the small counts sit around 4 and 16, where vector loops
    // hand over to leftover pixels. 70001 is odd, so any even step leaves a remainder there as
    // well.
    for (int pixels : {0, 1, 3, 4, 5, 17, 1000, 70001}) {
        const auto rgba = noiseImage(pixels, 1, rng());
        EXPECT_EQ(histogram(rgba), reference::histogram(rgba)) << pixels << " pixels";
        for (bool invert : {false, true}) {
            EXPECT_TRUE(sameBits(luminance(rgba, pixels, 1, invert), reference::luminance(rgba, pixels, 1, invert)));
        }
    }
}

// RGBA16 noise; the alpha is never read by the luminance.
std::vector<std::uint16_t> noise16(int pixels, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> value(0, 65535);
    std::vector<std::uint16_t> out(static_cast<std::size_t>(pixels) * 4);
    for (auto& v : out) v = static_cast<std::uint16_t>(value(rng));
    // The extremes, which a wrong full scale would show first.
    if (pixels > 1) std::fill_n(out.begin(), 8, std::uint16_t{65535}), out[4] = out[5] = out[6] = 0;
    // With two or more pixels, pixel 0 is now all 65535 and pixel 1 is black with full alpha. The
    // size check matters because one pixel has only 4 values and the fill writes 8.
    return out;
}

TEST_P(Differential, SixteenBitSourcesMatchInTheLuminanceAndEveryChain) {
    std::mt19937_64 rng(16);
    for (int pixels : {0, 1, 3, 4, 5, 17, 1000, 70001}) {
        const auto rgba = noise16(pixels, rng);
        for (bool invert : {false, true}) {
            // WordView marks the samples as 16-bit for the fast side; the reference takes the
            // vector itself.
            EXPECT_TRUE(sameBits(luminance(WordView(rgba), pixels, 1, invert), reference::luminance(rgba, pixels, 1, invert)))
                << pixels << " pixels";
        }
    }
    // Fewer sizes than for bytes: a single pixel, a small odd image and a wide one, each with one
    // draw of settings that all kinds share.
    for (const Size size : {Size{1, 1}, Size{9, 7}, Size{97, 61}}) {
        const auto rgba = noise16(size.width * size.height, rng);
        const MapSettings s = randomSettings(rng);
        for (MapKind kind : kAllMapKinds) {
            SCOPED_TRACE(std::string(name(kind)) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            const BakeResult fast = bakeMap(kind, WordView(rgba), size.width, size.height, s);
            const reference::Result plain = reference::bakeMap(kind, rgba, size.width, size.height, s);
            EXPECT_TRUE(sameBits(fast.field(), plain.field));
            if (plain.hasRgba) {
                EXPECT_TRUE(sameBits(fast.rgba(), plain.rgba));
            }
        }
    }
}

// A larger image, so that every band split and the occlusion's interior path
// see real work; AO settings also drawn to make the division skip matter.
TEST_P(Differential, LargePhotoLikeImageMatches) {
    // 203 is 25 × 8 + 3, so rows don't divide evenly into steps of 4, 8 or 16 pixels.
    std::mt19937_64 rng(99);
    const int w = 203;
    const int h = 150;
    const auto pixels = photoLikeImage(w, h, 4242);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The first pass uses the ao defaults for all three kinds, normal and cavity included;
        // later passes draw new settings over the same image.
        MapSettings s = repeat == 0 ? MapSettings::defaults(MapKind::ao) : randomSettings(rng);
        for (MapKind kind : {MapKind::ao, MapKind::normal, MapKind::cavity}) {
            SCOPED_TRACE(std::string(name(kind)) + ": " + describe(s));
            const BakeResult fast = bakeMap(kind, pixels, w, h, s);
            const reference::Result plain = reference::bakeMap(kind, pixels, w, h, s);
            EXPECT_TRUE(sameBits(fast.field(), plain.field));
            if (plain.hasRgba) {
                EXPECT_TRUE(sameBits(fast.rgba(), plain.rgba));
            }
        }
    }
}

std::string variantName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    // Indexed by the variant number, so it needs one entry for each value listed in the
    // instantiation below. GoogleTest wants unique names of letters and digits: variant 2 with
    // thread count 0 becomes NarrowestAllThreads.
    static const char* const names[] = {"Widest", "Narrower", "Narrowest"};
    return std::string(names[std::get<0>(info.param)]) + (std::get<1>(info.param) == 1 ? "OneThread" : "AllThreads");
}

// Three variants times two thread counts make six runs of each test. A thread count of 0 stands
// for all threads, and variants the processor lacks are listed anyway and skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Variants, Differential,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(1, 0)), variantName);

}  // namespace
}  // namespace corvane
