#include "codec/image_decoder.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <QImage>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Words16 = std::vector<std::uint16_t>;

// round(c · a / 65535), worked out in 64 bits.
std::uint16_t premultiplied16(std::uint64_t c, std::uint64_t a) {
    return static_cast<std::uint16_t>((2 * c * a + 65535) / (2 * 65535));
}

TEST(CodecSixteenBit, SourcesOfSixteenBitsKeepThemPremultipliedAtSixteenBits) {
    // Straight RGBA64 with values that are no multiples of 257, one half transparent.
    QImage straight(2, 1, QImage::Format_RGBA64);
    straight.setPixelColor(0, 0, QColor::fromRgba64(40000, 1234, 65535, 30001));
    straight.setPixelColor(1, 0, QColor::fromRgba64(7, 65534, 32768, 65535));
    const Words16 straightExpected{premultiplied16(40000, 30001), premultiplied16(1234, 30001), premultiplied16(65535, 30001),
                                   30001, 7, 65534, 32768, 65535};
    ASSERT_EQ(straightExpected[0], 18311);  // 40000 · 30001 / 65535 = 18311.17…

    QImage grey(3, 1, QImage::Format_Grayscale16);
    const std::uint16_t greys[] = {0, 30007, 65535};
    std::memcpy(grey.scanLine(0), greys, sizeof greys);

    struct Case {
        const char* name;
        QByteArray bytes;
        Words16 expected;  ///< empty: an 8-bit source, which keeps no 16-bit copy
    };
    const Case cases[] = {
        {"16-bit RGBA PNG", test::encodeWithQt(straight), straightExpected},
        {"16-bit grey PNG", test::encodeWithQt(grey), {0, 0, 0, 65535, 30007, 30007, 30007, 65535, 65535, 65535, 65535, 65535}},
        {"16-bit PSD", test::psdFile16({1, 2, 3, 60000, 40000, 20000}, 2, 1), {1, 2, 3, 65535, 60000, 40000, 20000, 65535}},
        // Photoshop's usual 16-bit file: a PackBits composite, which stb_image cannot read.
        {"16-bit PSD, PackBits", test::psdFile16({0, 2, 3, 60000, 40000, 20000, 7, 7, 7}, 3, 1, true),
         {0, 2, 3, 65535, 60000, 40000, 20000, 65535, 7, 7, 7, 65535}},
        {"8-bit PNG", test::noisePng(4, 4, 9), {}},
        {"8-bit TGA", test::tgaFile(test::patternPixels(2, 2), 2, 2, {.footer = true}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = decodeImageBytes(c.bytes);
        EXPECT_EQ(decoded.rgba16.hasValue(), !c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(decoded.rgba16.toVector(), c.expected);
        }
    }
    // The 8-bit picture of a 16-bit source is what it always was.
    const DecodedImage deep = decodeImageBytes(test::encodeWithQt(straight));
    EXPECT_EQ(deep.rgba.toVector(), (test::Pixels{72, 2, 117, 117, 0, 255, 128, 255}));
}

}  // namespace
}  // namespace corvane
