/*
 * Builds small TGA, PSD, Radiance, Softimage PIC and float TIFF files in memory, decodes them and
 * compares the 8-bit premultiplied RGBA with values worked out separately. The expected pixels
 * come from the same straight pixels the file was built from, passed through a helper that
 * imitates what the layout loses: colour, low bits or alpha. The later tests damage the files or
 * inflate their claimed sizes, and compare the text of the refusal. For that, reasonOf turns a
 * decode into a string, so that success and failure can be checked the same way.
 */
#include "codec/codec_error.h"
#include "codec/image_decoder.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace corvane {
namespace {

using test::Pixels;
using test::TgaColour;
using test::TgaLayout;

// Exact premultiplication, round(c · a / 255).
Pixels premultiplied(Pixels rgba) {
    // Alpha is read at offset 3 of each pixel but not changed, so the three channels of a pixel
    // are scaled by the same value.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Adding 127 before the integer division rounds to nearest, and 255 is odd, so no exact
        // half can occur. Colour 100 at alpha 129 gives 12900, then 13027 / 255 = 51, where the
        // exact value is 50.59.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    }
    return rgba;
}

// Runs of four equal pixels, so run-length packets are used as well as raw ones.
Pixels withRuns(const Pixels& rgba, int width) {
    Pixels out = rgba;
    // The column within the row, taken modulo 4, says how far a pixel lies from the start of its
    // group. At width 16, pixel 22 is in column 6, two past the start, so it copies pixel 20.
    // Groups restart with each row, so no group crosses a row end; at width 3 a whole row takes
    // its first pixel's colour.
    for (std::size_t p = 0; p < out.size() / 4; ++p) {
        const std::size_t from = p - (p % static_cast<std::size_t>(width)) % 4;
        // The source is the untouched input and not the copy being written, so the result does not
        // depend on the order of the loop.
        std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(from * 4), 4, out.begin() + static_cast<std::ptrdiff_t>(p * 4));
    }
    return out;
}

// What a grey decoder gives: the red channel as grey, opaque.
Pixels asGrey(Pixels rgba) {
    // Alpha is overwritten with 255, so the result needs no premultiplying afterwards.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = rgba[i + 2] = rgba[i], rgba[i + 3] = 255;
    return rgba;
}

// What a 16-bit TGA holds: the top five bits of each channel, widened as
// v · 255 / 31 (integer division), opaque.
Pixels fromFiveBits(Pixels rgba) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // The shift leaves 0 to 31. For example 200 >> 3 is 25, and 25 · 255 / 31 is 205, while
        // 255 becomes 31 and comes back as 255.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] >> 3) * 255 / 31);
        rgba[i + 3] = 255;
    }
    return rgba;
}

// Runs the decode and gives the refusal's reason, or the marker "(decoded)" when nothing was
// thrown. Only CodecError is caught: another exception escapes and fails the test, so a decoder
// that throws something else does not pass for one that refuses.
QString reasonOf(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const CodecError& e) {
        return e.reason();
    }
    return QStringLiteral("(decoded)");
}

TEST(CodecTga, EveryVariantDecodesToItsPixels) {
    struct Case {
        const char* name;
        // The cases below fill this by position: colour kind, run-length packing, top-left origin,
        // footer, alpha, then five bits per channel. A value left out at the end keeps its
        // default.
        TgaLayout layout;
    };
    const Case cases[] = {
        {"true colour, bottom-left, no footer", {TgaColour::trueColour, false, false, false, false}},
        {"true colour with alpha, top-left, footer", {TgaColour::trueColour, false, true, true, true}},
        {"RLE true colour, bottom-left, footer", {TgaColour::trueColour, true, false, true, false}},
        {"RLE true colour with alpha, top-left", {TgaColour::trueColour, true, true, false, true}},
        {"16-bit true colour, bottom-left, footer", {TgaColour::trueColour, false, false, true, false, true}},
        {"RLE 16-bit true colour, top-left", {TgaColour::trueColour, true, true, false, false, true}},
        {"grey, top-left, no footer", {TgaColour::grey, false, true, false, false}},
        {"RLE grey, bottom-left, footer", {TgaColour::grey, true, false, true, false}},
        {"colour-mapped, bottom-left, footer", {TgaColour::colourMapped, false, false, true, false}},
        {"RLE colour-mapped, top-left, no footer", {TgaColour::colourMapped, true, true, false, false}},
    };
    QTemporaryDir dir;
    // 3 × 2 is decoded from memory, 16 × 15 through the truncation watch.
    for (const auto& [width, height] : {std::pair{3, 2}, std::pair{16, 15}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << width << " × " << height);
            // The pattern gets varying alpha only where the layout stores it. The runs are needed
            // because a run-length file without repeated pixels would leave the run packets
            // untested.
            const Pixels pixels = withRuns(test::patternPixels(width, height, c.layout.alpha), width);
            const QByteArray tga = test::tgaFile(pixels, width, height, c.layout);
            // The general rule comes first and the two special layouts replace it. An opaque pixel
            // passes through unchanged, since (c · 255 + 127) / 255 is c, so the same line serves
            // layouts with and without alpha.
            Pixels expected = premultiplied(pixels);
            if (c.layout.colour == TgaColour::grey) expected = asGrey(pixels);
            if (c.layout.fiveBits) expected = fromFiveBits(pixels);

            // One path is rewritten for each case. Its .tga ending matters, because the variants
            // without a footer are recognised by name.
            const QString path = dir.filePath(QStringLiteral("texture.tga"));
            test::writeFileBytes(path, tga);
            const DecodedImage fromFile = decodeImageFile(path);
            EXPECT_EQ(fromFile.width, width);
            EXPECT_EQ(fromFile.height, height);
            EXPECT_EQ(fromFile.rgba.toVector(), expected);
            // The window decodes the bytes it read, with the file's name.
            EXPECT_EQ(decodeImageBytes(tga, MemoryBudget::ofSystem(), QStringLiteral("texture.tga")).rgba.toVector(), expected);
        }
    }
}

// Pairs file names with contents to separate the two ways a TGA is recognised. A footer wins over
// a wrong extension, while a file without one needs the .tga extension, in either letter case.
TEST(CodecTga, TheFooterIsASignatureAndOlderFilesAreKnownByTheirName) {
    const Pixels pixels = test::patternPixels(3, 2);
    const QByteArray withFooter = test::tgaFile(pixels, 3, 2, {.footer = true});
    const QByteArray older = test::tgaFile(pixels, 3, 2, {});
    QTemporaryDir dir;
    struct Case {
        const char* fileName;
        // A reference, so the two arrays built above must outlive the table.
        const QByteArray& bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"misnamed.png", withFooter, true},
        {"misnamed.png", older, false},
        {"SHOUTING.TGA", older, true},
        {"no-extension", older, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        test::writeFileBytes(path, c.bytes);
        const QString reason = reasonOf([&] { decodeImageFile(path); });
        EXPECT_EQ(reason == QStringLiteral("(decoded)"), c.decodes) << reason.toStdString();
    }
    // With no name passed, the footer is all that can identify the bytes, so the same picture
    // decodes with it and is refused without it.
    EXPECT_EQ(decodeImageBytes(withFooter).rgba.toVector(), pixels);
    EXPECT_NE(reasonOf([&] { decodeImageBytes(older); }), QStringLiteral("(decoded)"));
}

TEST(CodecStbFormats, PsdHdrAndPicDecodeToTheirPixels) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int width;
        int height;
        Pixels expected;
    };
    // Filled at run time because the same three formats are added for two picture sizes, followed
    // by single cases with hand-computed pixels.
    std::vector<Case> cases;
    for (const auto& [width, height] : {std::pair{3, 2}, std::pair{16, 15}}) {
        const Pixels pixels = test::patternPixels(width, height);
        cases.push_back({"PSD, raw composite", test::psdFile(pixels, width, height), width, height, pixels});
        cases.push_back({"PSD, PackBits composite", test::psdFile(pixels, width, height, true), width, height, pixels});
        cases.push_back({"Softimage PIC", test::picFile(pixels, width, height), width, height, pixels});
    }
    // A 16-bit PSD: values that are whole multiples of 257 give that multiple in 8 bits.
    const std::vector<std::uint16_t> deep{0, 257 * 10, 65535, 257 * 128, 257 * 200, 257 * 3};
    // Six interleaved samples make two RGB pixels, and the file holds no alpha, so 255 is expected
    // as each fourth value.
    cases.push_back({"PSD, 16 bits per channel", test::psdFile16(deep, 2, 1), 2, 1, {0, 10, 255, 255, 128, 200, 3, 255}});
    // Radiance values are m · 2^(e − 136): taken as data, clamped to [0, 1], × 255, rounded half away from zero.
    const Pixels rgbe{128, 64, 1, 128,    // 0.5, 0.25, 1/256 → 127.5, 63.75, 0.996 → 128, 64, 1
                      255, 128, 0, 129,   // 1.99, 1.0, 0 → 255, 255, 0
                      0, 0, 0, 0,         // exponent 0 is black
                      200, 100, 50, 120}; // tiny: 200 · 2⁻¹⁶ · 255 = 0.78 → 1; 100 → 0.39 → 0
    cases.push_back({"Radiance HDR", test::hdrFile(rgbe, 2, 2), 2, 2,
                     {128, 64, 1, 255, 255, 255, 0, 255, 0, 0, 0, 255, 1, 0, 0, 255}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.width << " × " << c.height);
        const DecodedImage decoded = decodeImageBytes(c.bytes);  // by signature, no name needed
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.rgba.toVector(), c.expected);
    }
}

// Float TIFF comes through Qt; the same float rule as for Radiance files applies.
TEST(CodecFloatData, FloatTiffSamplesAreClampedScaledAndRoundedHalfAwayFromZero) {
    // This Qt format holds straight colour, not premultiplied, so the multiplication by alpha seen
    // in the expected bytes has to come from the decoder.
    QImage floats(4, 1, QImage::Format_RGBA32FPx4);
    const float samples[] = {0.5f, 1.7f, -0.2f, 1.0f,       // 127.5 → 128, clamped to 255 and 0
                             0.2f, 0.00196f, 0.998f, 1.0f,  // 51, 0.4998 → 0, 254.49 → 254
                             0.0f, 1.0f, 0.75f, 0.5f,       // half transparent: premultiplied by 128
                             0.3f, 0.4f, 0.6f, 1.0f};       // 0.3f is just above 0.3: 76.500003 → 77
    // One row of four pixels at 16 bytes each is 64 bytes, exactly the size of the array, so a
    // single copy fills the image without regard to row padding.
    std::memcpy(floats.bits(), samples, sizeof samples);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // Stops here if Qt cannot write TIFF, since the decode below would otherwise fail on an empty
    // buffer for a misleading reason.
    ASSERT_TRUE(QImageWriter(&buffer, "tiff").write(floats));
    const DecodedImage decoded = decodeImageBytes(tiff);
    // The third pixel shows the order of the steps. Alpha 0.5 becomes 128 and 0.75 becomes 191,
    // both rounded to 8 bits first; then 191 · 128 / 255 = 95.9 gives 96.
    EXPECT_EQ(decoded.rgba.toVector(), (Pixels{128, 255, 0, 255, 51, 0, 254, 255, 0, 128, 96, 128, 77, 102, 153, 255}));
    EXPECT_FALSE(decoded.rgba16.hasValue());
}

TEST(CodecStbFormats, CorruptFilesAreRefusedWithTheReason) {
    const Pixels pixels = test::patternPixels(16, 15);
    const Pixels rgbe(16 * 15 * 4, 100);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* fileName;
        // Set where the file merely ends too early. Such a case must be reported as truncated or
        // as a bad file, while the others may give any "unsupported or corrupt" reason.
        bool cut = false;
    };
    const QByteArray tga = test::tgaFile(pixels, 16, 15, {});
    // The footer sits at the end of a TGA, so cutting the file in half removes it and the case is
    // again recognised by its .tga name.
    const QByteArray rleTga = test::tgaFile(withRuns(pixels, 16), 16, 15, {.rle = true, .footer = true});
    const QByteArray psd = test::psdFile(pixels, 16, 15);
    const QByteArray packedPsd = test::psdFile(pixels, 16, 15, true);
    const QByteArray hdr = test::hdrFile(rgbe, 16, 15);
    const QByteArray pic = test::picFile(pixels, 16, 15);
    // The byte offsets follow the formats' fixed headers: 2 is the TGA image type, 24 the PSD
    // colour mode, 105 the bit size in the first PIC packet. At 40 begin the packed row lengths of
    // a PSD whose three sections after the 26-byte header are empty, as 26 + 12 + 2 = 40.
    // Replacements containing a zero byte pass their length, or they would end at it. The
    // run-length HDR case announces a scanline of 0x0010 = 16 pixels but supplies one run of 0x85
    // − 128 = 5 values.
    const Case cases[] = {
        {"TGA cut in its pixels", tga.left(tga.size() * 2 / 3), "cut.tga", true},
        {"RLE TGA cut in its packets", rleTga.left(rleTga.size() / 2), "cut.tga", true},
        {"TGA of an unknown image type", QByteArray(tga).replace(2, 1, "\x07"), "odd.tga"},
        {"PSD cut in its composite", psd.left(psd.size() - 40), "cut.psd", true},
        {"PSD cut in its PackBits", packedPsd.left(packedPsd.size() / 2), "cut.psd", true},
        {"16-bit PSD cut in its PackBits", test::psdFile16(std::vector<std::uint16_t>(16 * 15 * 3, 999), 16, 15, true).chopped(30),
         "cut.psd", true},
        {"16-bit PSD whose PackBits rows overrun", QByteArray(test::psdFile16(std::vector<std::uint16_t>(16 * 15 * 3, 999), 16, 15, true)).replace(40, 2, QByteArray("\x00\x01", 2)),
         "odd.psd"},
        {"PSD in CMYK", QByteArray(psd).replace(24, 2, QByteArray("\x00\x04", 2)), "cmyk.psd"},
        {"HDR cut in its pixels", hdr.left(hdr.size() / 2), "cut.hdr", true},
        // stb_image would wait forever for the rest of a run-length scanline.
        {"HDR cut in a run-length scanline", hdr.left(hdr.indexOf("+X 16\n") + 6) + QByteArray("\x02\x02\x00\x10\x85\x40", 6),
         "cut.hdr", true},
        {"HDR without its size line", hdr.left(hdr.indexOf("\n\n") + 2), "bare.hdr"},
        {"PIC cut in its pixels", pic.left(pic.size() - 100), "cut.pic", true},
        {"PIC with a 16-bit packet", QByteArray(pic).replace(105, 1, "\x10"), "deep.pic"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        test::writeFileBytes(path, c.bytes);
        const QString reason = reasonOf([&] { decodeImageFile(path); });
        // stb_image notices some cuts itself ("unsupported or corrupt image: bad file"); the others are ours.
        const bool asTruncated = reason == QStringLiteral("truncated or corrupt image");
        EXPECT_TRUE(asTruncated || reason.startsWith(QStringLiteral("unsupported or corrupt image"))) << reason.toStdString();
        // A cut must not be described as an unsupported kind of file, so the accepted wording is
        // narrower here.
        if (c.cut) {
            EXPECT_TRUE(asTruncated || reason.endsWith(QStringLiteral("bad file"))) << reason.toStdString();
        }
    }
}

TEST(CodecStbFormats, AHostileHeaderIsRefusedBeforeAnyPixelBuffer) {
    const Pixels pixels = test::patternPixels(3, 2);
    struct Case {
        const char* name;
        QByteArray bytes;
        // The size as the message prints it, with a multiplication sign outside ASCII, which is
        // why it is converted from UTF-8 below.
        const char* size;
    };
    const Case cases[] = {
        {"TGA", test::tgaWithClaimedSize(test::tgaFile(pixels, 3, 2, {.footer = true}), 65535, 65535), "65535 × 65535"},
        {"PSD", test::psdWithClaimedSize(test::psdFile(pixels, 3, 2), 300000, 300000), "300000 × 300000"},
        {"HDR", test::hdrWithClaimedSize(test::hdrFile(Pixels(24, 128), 3, 2), 500000, 400000), "500000 × 400000"},
        {"PIC", test::picWithClaimedSize(test::picFile(pixels, 3, 2), 16000, 16000), "16000 × 16000"},
    };
    // A budget of 1 GiB: each claim would need far more, and is refused from the header alone.
    const MemoryBudget budget{1ull << 30, 0};
    // The PIC is the smallest claim: 16000 · 16000 pixels at 4 bytes are 1,024,000,000 bytes, just
    // under the budget's 1,073,741,824. It is therefore refused only while the estimate counts
    // more per pixel than the final RGBA bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = reasonOf([&] { decodeImageBytes(c.bytes, budget); });
        EXPECT_TRUE(reason.startsWith(QStringLiteral("image too large to bake: ") + QString::fromUtf8(c.size) + QStringLiteral(" px needs ")))
            << reason.toStdString();
        EXPECT_TRUE(reason.endsWith(QStringLiteral("1.0 GB available"))) << reason.toStdString();
    }
}

}  // namespace
}  // namespace corvane
