// The flattened composite of a PSD reads the same whatever its depth and
// compression: grey as well as RGB, and a translucent one un-matted from the
// white Photoshop mattes it against.
#include "codec/image_decoder.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using Plane = std::vector<std::uint16_t>;

// What Photoshop stores for colour c under alpha a: c·a + max·(1 − a), rounded.
std::uint16_t matted(double colour, double alpha, double max) {
    return static_cast<std::uint16_t>(std::lround(colour * alpha / max + max * (1 - alpha / max)));
}

TEST(CodecPsd, GreyCompositesLoadAtEitherDepthRawOrPacked) {
    const Plane grey{0, 90, 255, 17, 200, 128};
    for (const bool rle : {false, true}) {
        SCOPED_TRACE(rle ? "PackBits" : "raw");
        const DecodedImage eight = decodeImageBytes(test::psdPlanes({grey}, 3, 2, 8, 1, rle));
        ASSERT_EQ(eight.width, 3);
        ASSERT_EQ(eight.height, 2);
        test::Pixels expected;
        for (const std::uint16_t g : grey) expected.insert(expected.end(), {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255});
        EXPECT_EQ(eight.rgba.toVector(), expected);
        EXPECT_FALSE(eight.rgba16.hasValue());

        const Plane deep{0, 30007, 65535, 257, 1, 40000};
        const DecodedImage sixteen = decodeImageBytes(test::psdPlanes({deep}, 3, 2, 16, 1, rle));
        std::vector<std::uint16_t> expected16;
        for (const std::uint16_t g : deep) expected16.insert(expected16.end(), {g, g, g, 65535});
        EXPECT_EQ(sixteen.rgba16.toVector(), expected16);
    }
}

TEST(CodecPsd, ATranslucentCompositeIsUnmattedAlikeForEveryDepthAndCompression) {
    struct Pixel {
        double r, g, b, a;
    };
    const Pixel pixels[] = {{20000, 40000, 0, 32768}, {65535, 0, 1234, 65535}, {5000, 60000, 30000, 6554}, {7, 7, 7, 0}};
    for (const int depth : {8, 16}) {
        const double max = depth == 16 ? 65535 : 255;
        const double scale = max / 65535;
        std::vector<Plane> planes(4);
        for (const Pixel& p : pixels) {
            const double a = std::round(p.a * scale);
            for (int c = 0; c < 3; ++c) {
                const double colour = std::round((c == 0 ? p.r : c == 1 ? p.g : p.b) * scale);
                planes[static_cast<std::size_t>(c)].push_back(a == 0 ? 0 : matted(colour, a, max));
            }
            planes[3].push_back(static_cast<std::uint16_t>(a));
        }
        SCOPED_TRACE(depth);
        const DecodedImage raw = decodeImageBytes(test::psdPlanes(planes, 4, 1, depth, 3, false));
        const DecodedImage packed = decodeImageBytes(test::psdPlanes(planes, 4, 1, depth, 3, true));
        EXPECT_EQ(raw.rgba.toVector(), packed.rgba.toVector());
        EXPECT_EQ(raw.rgba16.toVector(), packed.rgba16.toVector());
        // The colour comes back to within the rounding of its matted value,
        // premultiplied by its alpha as every source is.
        for (std::size_t i = 0; i < 4; ++i) {
            const Pixel& p = pixels[i];
            const double a = std::round(p.a * scale);
            for (int c = 0; c < 3; ++c) {
                const double colour = std::round((c == 0 ? p.r : c == 1 ? p.g : p.b) * scale);
                const double expected = colour * a / max;
                const double got = depth == 16 ? packed.rgba16[i * 4 + c] : packed.rgba[i * 4 + c];
                EXPECT_NEAR(got, expected, 1.0) << "pixel " << i << " channel " << c;
            }
        }
    }
    // The case of the 16-bit document, both ways: colour 20000 at half alpha.
    const DecodedImage deep = decodeImageBytes(test::psdPlanes({{42767}, {42767}, {42767}, {32768}}, 1, 1, 16, 3, true));
    EXPECT_EQ(deep.rgba16[0], 10000);  // 20000 · 32768 / 65535
}

TEST(CodecPsd, AGreyCompositeWithAlphaIsUnmattedToo) {
    const DecodedImage decoded = decodeImageBytes(test::psdPlanes({{227, 100}, {128, 255}}, 2, 1, 8, 1, true));
    EXPECT_EQ(decoded.rgba.toVector(), (test::Pixels{100, 100, 100, 128, 100, 100, 100, 255}));
}

}  // namespace
}  // namespace corvane
