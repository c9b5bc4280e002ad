// TIFFs that Qt's reader refuses or misreads come in through libtiff: grey
// with alpha at 8 and 16 bits, one-channel floats, float64 and 32-bit
// integers, in strips or tiles, interleaved or one plane per channel.
#include "codec/codec_error.h"
#include "codec/image_decoder.h"
#include "codec/premultiply.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <QFloat16>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::Pixels;
using test::TiffLayout;

// The source bytes of straight samples: floats by the float rule, integers
// at 8 bits, grey spread over R, G and B, then premultiplied.
Pixels expectedOf(const TiffLayout& layout, const std::vector<double>& samples) {
    Pixels out;
    // One or two channels mean grey, three or more mean RGB. A channel beyond the colours is taken
    // as alpha, which is then at index 1 or 3.
    const int colours = layout.channels >= 3 ? 3 : 1;
    for (std::size_t p = 0; p < samples.size() / layout.channels; ++p) {
        // Converts one sample to 8 bits after first giving it the precision the file stores. Half
        // floats go through qfloat16 and 32-bit floats through float, because that narrowing can
        // move a value across a rounding boundary; 64-bit floats stay double for the same reason.
        const auto eight = [&](double v) -> unsigned {
            if (layout.floats && layout.bits == 16) return eightBitsOfFloat(static_cast<float>(qfloat16(static_cast<float>(v))));
            if (layout.floats && layout.bits == 64) return eightBitsOfFloat(v);
            if (layout.floats) return eightBitsOfFloat(static_cast<float>(v));
            // 4294967295 is 65535 · 65537, so dividing by 65537 scales 32 bits to 16, and adding
            // 32768 rounds to nearest. 2147483648 becomes 2147516416 / 65537 = 32768. The sum is
            // made in 64 bits because the largest sample would overflow 32.
            if (layout.bits == 32) return eightBitsOf(static_cast<std::uint16_t>((static_cast<std::uint64_t>(v) + 32768) / 65537));
            return layout.bits == 16 ? eightBitsOf(static_cast<std::uint16_t>(v)) : static_cast<unsigned>(v);
        };
        const double* s = &samples[p * layout.channels];
        // Alpha is reduced to 8 bits before it multiplies the colour, and the multiplication below
        // uses that rounded value. A picture without alpha is opaque.
        const unsigned a = layout.channels > colours ? eight(s[colours]) : 255;
        for (int c = 0; c < 3; ++c) out.push_back(premultiplyChannel(eight(s[colours == 1 ? 0 : c]), a));
        out.push_back(static_cast<std::uint8_t>(a));
    }
    return out;
}

// Doubles just below a half-way point between two levels, which a float rounds onto or past it.
std::vector<double> doublesBelowHalfLevels() {
    std::vector<double> found;
    // Stops after six finds, enough for the 3 × 2 grey picture that uses them.
    for (int level = 0; level < 255 && found.size() < 6; ++level) {
        double v = (level + 0.5) / 255;
        // The computed half-way point rounds up or may lie a hair too high, so this walks down one
        // representable double at a time until the value rounds to the lower level. The limit of
        // 64 steps keeps the loop finite if that never happens.
        for (int step = 0; step < 64 && eightBitsOfFloat(v) != level; ++step) v = std::nextafter(v, 0.0);
        // Keeps a value only if double and float arithmetic disagree on it. A decoder that
        // narrowed float64 samples to float would then be one level too bright, and the comparison
        // would show it.
        if (eightBitsOfFloat(v) == level && eightBitsOfFloat(static_cast<float>(v)) == level + 1) found.push_back(v);
    }
    return found;
}

TEST(CodecTiff, SampleKindsQtCannotReadDecodeToTheirPixels) {
    // With fewer finds the sample list would be shorter than the picture it has to fill.
    ASSERT_EQ(doublesBelowHalfLevels().size(), 6u);  // a 3 × 2 grey picture of them
    const std::vector<double> greyAlpha8{10, 255, 200, 128, 77, 0, 255, 64, 3, 1, 128, 200};
    const std::vector<double> floatsGrey{0.5, 0.2, 1.7, -1, 0.00196, 0.998};
    // Pairs of grey and alpha that also go outside 0 to 1 in both: 1.7 and −1 as grey, 1e30 as
    // alpha. The pair 0.75, 0 must come out black because of its zero alpha.
    const std::vector<double> floatsGreyAlpha{0.5, 1, 0.2, 0.5, 1.7, 0.25, -1, 1, 0.75, 0, 0.3, 1e30};
    const std::vector<double> floatsRgb{0.1, 0.2, 0.3, 0.9, 0.8, 0.7, 1, 0, 0.5, 0.25, 0.125, 0.0625, 2, 0.999, 0, 0.3, 0.3, 0.3};
    // A double holds each 32-bit integer exactly, so these samples reach the file builder without
    // loss, including the largest one.
    const std::vector<double> words{0, 4294967295.0, 2147483648.0, 65537.0 * 1000, 123456789, 4000000000.0};
    struct Case {
        const char* name;
        TiffLayout layout;
        std::vector<double> samples;
    };
    // The layouts are filled by position: width, height, channels, bits, floats, tiles, one plane
    // per channel. Those left out keep their defaults.
    const Case cases[] = {
        {"grey + alpha, 8 bits", {3, 2, 2, 8}, greyAlpha8},
        {"grey, float32", {3, 2, 1, 32, true}, floatsGrey},
        {"grey, float16", {3, 2, 1, 16, true}, floatsGrey},
        {"grey, float64", {3, 2, 1, 64, true}, floatsGrey},
        {"grey + alpha, float32", {3, 2, 2, 32, true}, floatsGreyAlpha},
        {"RGB, float64", {3, 2, 3, 64, true}, floatsRgb},
        {"grey, float64, a hair below half-way points", {3, 2, 1, 64, true}, doublesBelowHalfLevels()},
        {"grey, uint32", {3, 2, 1, 32}, words},
        {"grey + alpha, float32, tiles, one plane per channel", {3, 2, 2, 32, true, true, true}, floatsGreyAlpha},
        {"grey, float32, strips, one plane per channel, wide", {40, 2, 1, 32, true, false, true},
         [] {
             // A ramp of 40 × 2 = 80 samples from 0 to exactly 1, so a misplaced column or row
             // changes the result.
             std::vector<double> v;
             for (int i = 0; i < 80; ++i) v.push_back(i / 79.0);
             return v;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray tiff = test::tiffFile(c.layout, c.samples);
        // An empty array has nothing to decode, so the test stops here instead of blaming the
        // decoder.
        ASSERT_FALSE(tiff.isEmpty());
        const DecodedImage decoded = decodeImageBytes(tiff);
        EXPECT_EQ(decoded.width, c.layout.width);
        EXPECT_EQ(decoded.height, c.layout.height);
        EXPECT_EQ(decoded.rgba.toVector(), expectedOf(c.layout, c.samples));
    }
}

TEST(CodecTiff, GreyWithAlphaAtSixteenBitsKeepsItsAlphaAndItsSixteenBits) {
    // Qt reads this row as 40092, 40092, 40092: no alpha, cut to 8 bits.
    const QByteArray tiff = test::tiffFile({3, 1, 2, 16}, {40000, 65535, 40000, 32768, 40000, 0});
    // The middle pixel shows the premultiplying at full depth: 40000 · 32768 / 65535 = 20000.3,
    // stored as 20000. Zero alpha clears the colour of the last one.
    const DecodedImage decoded = decodeImageBytes(tiff);
    EXPECT_EQ(decoded.rgba16.toVector(), (std::vector<std::uint16_t>{40000, 40000, 40000, 65535, 20000, 20000, 20000, 32768,
                                                                     0, 0, 0, 0}));
}

TEST(CodecTiff, EveryOrientationIsTurnedAsQtsReaderTurnsTheTiffsItReads) {
    // The same grey picture as RGB, which Qt's reader turns, and as grey with
    // alpha, which libtiff reads here.
    std::vector<double> rgb;
    std::vector<double> greyAlpha;
    for (int i = 0; i < 5 * 3; ++i) {
        // The 15 pixels get different levels from 0 to 14 · 17 = 238, so a wrong turn or mirroring
        // cannot give the same picture by chance.
        const double g = i * 17;
        rgb.insert(rgb.end(), {g, g, g});
        greyAlpha.insert(greyAlpha.end(), {g, 255});
    }
    // TIFF numbers its orientations 1 to 8. Qt's result serves as the reference, so no expected
    // picture is written out here.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const DecodedImage byQt = decodeImageBytes(test::tiffFile({5, 3, 3, 8, false, false, false, orientation}, rgb));
        const DecodedImage byLibtiff = decodeImageBytes(test::tiffFile({5, 3, 2, 8, false, false, false, orientation}, greyAlpha));
        // Orientations 5 to 8 exchange rows and columns, so the 5 × 3 picture becomes 3 wide.
        EXPECT_EQ(byLibtiff.width, orientation >= 5 ? 3 : 5);
        EXPECT_EQ(byLibtiff.width, byQt.width);
        EXPECT_EQ(byLibtiff.rgba.toVector(), byQt.rgba.toVector());
    }
}

TEST(CodecTiff, ClaimsBeyondTheBudgetAndCutFilesAreRefused) {
    // A flat 3000 × 3000 float compresses to little: its claim is refused from the header.
    const QByteArray flat = test::tiffFile({3000, 3000, 1, 32, true}, std::vector<double>(3000 * 3000, 0.5));
    // The pixels are 3000 · 3000 · 4 = 36,000,000 bytes uncompressed, so the size of the file
    // gives no hint of what decoding it costs.
    ASSERT_LT(flat.size(), 200000);
    // 64 MiB is 67,108,864 bytes. The 36,000,000 bytes of RGBA alone would fit, so the refusal
    // depends on the estimate counting other memory the decode needs as well.
    const MemoryBudget budget{64ull << 20, 0};
    try {
        decodeImageBytes(flat, budget);
        ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("image too large to bake: 3000 × 3000 px needs "))) << e.what();
    }
    std::vector<double> noise(64 * 64 * 2);
    // 7919 shares no factor with 1000, so the sequence visits all 1000 remainders before it
    // repeats, giving varied samples between 0 and 1.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<double>((i * 7919) % 1000) / 999;
    const QByteArray whole = test::tiffFile({64, 64, 2, 32, true}, noise);
    // Decoding the whole file first shows that the refusal below comes from the cut and not from
    // the layout.
    EXPECT_EQ(decodeImageBytes(whole).width, 64);
    try {
        decodeImageBytes(whole.left(whole.size() / 2));
        ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("truncated or corrupt image")) ||
                    e.reason().startsWith(QStringLiteral("unsupported or corrupt image")))
            << e.what();
    }
}

TEST(CodecTiff, AFloatTiffWrittenByAnotherToolDecodesAsItsPng) {
    const QString oiiotool = QStandardPaths::findExecutable(QStringLiteral("oiiotool"));
    // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_FALSE(oiiotool.isEmpty()) << "oiiotool (openimageio-tools) is needed";
    QTemporaryDir dir;
    // A grey checker of 32-bit floats, and the same picture as an 8-bit PNG
    // (levels away from a half, where two roundings may differ).
    const QString tiff = dir.filePath(QStringLiteral("height.tif"));
    const QString png = dir.filePath(QStringLiteral("height.png"));
    // The two colours fall on whole 8-bit levels, 0.2 · 255 = 51 and 0.6 · 255 = 153, so both
    // files should hold the same picture whichever way a tool rounds.
    const QStringList ramp{QStringLiteral("--pattern"), QStringLiteral("checker:width=4:height=3:color1=0.2:color2=0.6"),
                           QStringLiteral("37x21"), QStringLiteral("1")};
    // execute waits for the tool and returns its exit code, or a negative number if it could not
    // start or crashed, so comparing with 0 covers those failures too.
    ASSERT_EQ(QProcess::execute(oiiotool, ramp + QStringList{"-d", "float", "-o", tiff}), 0);
    ASSERT_EQ(QProcess::execute(oiiotool, ramp + QStringList{"-d", "uint8", "-o", png}), 0);
    const DecodedImage fromTiff = decodeImageFile(tiff);
    const DecodedImage fromPng = decodeImageFile(png);
    EXPECT_EQ(fromTiff.width, 37);
    EXPECT_EQ(fromTiff.rgba.toVector(), fromPng.rgba.toVector());
}

}  // namespace
}  // namespace corvane
