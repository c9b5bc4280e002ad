// 16-bit PNGs with a tRNS colour key decode to their RGBA16 expansion: the
// keyed pixels transparent, every other one opaque, each in its place.
#include "codec/image_decoder.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Words16 = std::vector<std::uint16_t>;

TEST(CodecPng, SixteenBitColourKeyedPngsDecodeToTheirRgba16Expansion) {
    const Words16 key{1000, 2000, 3000};
    Words16 rgb;
    Words16 expanded;  // premultiplied RGBA16: the keyed pixels are all 0
    for (int x = 0; x < 8; ++x) {
        const bool keyed = x % 3 == 1;
        const Words16 pixel = keyed ? key : Words16{std::uint16_t(x * 8000 + 7), std::uint16_t(65535 - x * 9), std::uint16_t(x * 257)};
        rgb.insert(rgb.end(), pixel.begin(), pixel.end());
        const Words16 wide = keyed ? Words16{0, 0, 0, 0} : Words16{pixel[0], pixel[1], pixel[2], 65535};
        expanded.insert(expanded.end(), wide.begin(), wide.end());
    }
    const DecodedImage colour = decodeImageBytes(test::sixteenBitKeyedPng(rgb, 8, 1, 3, key));
    EXPECT_EQ(colour.width, 8);
    EXPECT_EQ(colour.rgba16.toVector(), expanded);
    EXPECT_EQ(colour.rgba[4 * 1 + 3], 0);
    EXPECT_EQ(colour.rgba[4 * 6 + 0], (48007 + 128) / 257);

    const Words16 grey{0, 500, 65535, 500, 12345, 500, 40000, 1};
    Words16 greyExpanded;
    for (const std::uint16_t g : grey) {
        const Words16 wide = g == 500 ? Words16{0, 0, 0, 0} : Words16{g, g, g, 65535};
        greyExpanded.insert(greyExpanded.end(), wide.begin(), wide.end());
    }
    EXPECT_EQ(decodeImageBytes(test::sixteenBitKeyedPng(grey, 4, 2, 1, {500})).rgba16.toVector(), greyExpanded);
}

}  // namespace
}  // namespace corvane
