// Premultiplication decides bytes that every map depends on: checked for
// every (colour, alpha) pair, through the decoder as a source is read, and for
// the frame formats that take other roads (16-bit, already premultiplied).
#include "codec/image_decoder.h"
#include "codec/writers/png_writer.h"
#include "codec/premultiply.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane {
namespace {

using test::Pixels;

// round(n / d) for n, d ≥ 0 from the quotient and remainder, half away from zero.
unsigned roundedQuotient(unsigned n, unsigned d) { return n / d + (2 * (n % d) >= d ? 1 : 0); }

TEST(Premultiply, EveryColourAlphaPairAndEverySixteenBitValueRoundsExactly) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) ASSERT_EQ(premultiplyChannel(c, a), roundedQuotient(c * a, 255)) << c << " at " << a;
    }
    for (unsigned v = 0; v < 65536; ++v) ASSERT_EQ(eightBitsOf(static_cast<std::uint16_t>(v)), roundedQuotient(v, 257)) << v;
    EXPECT_EQ(premultiplyChannel(229, 152), 137);  // 136.502: where Qt's conversion gives 136
}

TEST(Premultiply, ASourceWithEveryPairDecodesToTheExactValues) {
    // One pixel per pair: x is the colour, y the alpha; green and blue carry
    // other colours so that the channels cannot be mixed up.
    Pixels straight;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            straight.insert(straight.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                                             static_cast<std::uint8_t>(c ^ 0x55), static_cast<std::uint8_t>(a)});
        }
    }
    const DecodedImage decoded = decodeImageBytes(encodePng(straight, 256, 256));
    ASSERT_EQ(decoded.rgba.size(), straight.size());
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(decoded.rgba[i + c], roundedQuotient(straight[i + c] * a, 255)) << "pixel " << i / 4 << " channel " << c;
        }
        ASSERT_EQ(decoded.rgba[i + 3], a);
    }
}

QImage imageOf(QImage::Format format, int width, const void* bits, std::size_t size) {
    QImage image(width, 1, format);
    std::memcpy(image.bits(), bits, size);
    return image;
}

TEST(Premultiply, WideAndPremultipliedFramesAreReducedOnceThenPremultiplied) {
    // 16-bit values chosen around the halfway points of v / 257.
    const std::uint16_t straight64[] = {128, 129, 32896, 65535,  // 0.498 → 0, 0.502 → 1, 128, alpha 255
                                        65535, 51400, 0, 39064};  // 255, 200, 0 at alpha 152 (39064 / 257 = 152)
    const std::uint16_t grey16[] = {128, 32896, 65535};
    const std::uint16_t premultiplied64[] = {30000, 20000, 0, 39064};  // kept: 117, 78, 0, alpha 152
    const std::uint8_t premultiplied8[] = {10, 20, 30, 40, 0, 0, 0, 0};  // ARGB32 in memory: B, G, R, A
    struct Case {
        const char* name;
        QImage frame;
        Pixels expected;
    };
    const Case cases[] = {
        {"straight 16-bit RGBA", imageOf(QImage::Format_RGBA64, 2, straight64, sizeof straight64),
         {0, 1, 128, 255, 152, 119, 0, 152}},  // 255 · 152 / 255, 200 · 152 / 255 = 119.2
        {"16-bit grey", imageOf(QImage::Format_Grayscale16, 3, grey16, sizeof grey16),
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"premultiplied 16-bit RGBA", imageOf(QImage::Format_RGBA64_Premultiplied, 1, premultiplied64, sizeof premultiplied64),
         {117, 78, 0, 152}},
        {"premultiplied 8-bit ARGB", imageOf(QImage::Format_ARGB32_Premultiplied, 2, premultiplied8, sizeof premultiplied8),
         {30, 20, 10, 40, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(premultipliedRgba8(c.frame).toVector(), c.expected);
    }
}

}  // namespace
}  // namespace corvane
