// PNGs read straight into the bake's buffers give exactly the pixels of
// Qt's reader followed by the premultiply rules, for every kind of PNG
// another tool writes: grey, grey+alpha, palette, RGB, RGBA, 1 to 16 bits,
// colour keys, Adam7, and colour chunks (gAMA, sRGB, iCCP) that must not
// change the samples.
#include "codec/formats/image_format.h"
#include "codec/formats/qt_reader.h"
#include "codec/image_decoder.h"
#include "codec/premultiply.h"
#include "tests/support/test_images.h"

#include <QColorSpace>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace corvane {
namespace {

// Odd sides, every alpha from 0 to full, colour unlike alpha.
QImage source(bool sixteen) {
    // A width of 37 fills no whole number of bytes at 1, 2 or 4 bits: a 1-bit row takes 5 bytes
    // and leaves 3 bits unused. Neither side is a multiple of 8, so Adam7 ends in partial blocks
    // as well.
    QImage image(37, 23, sixteen ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The sum wraps at 65536, since the last pixel reaches 128270. Green is the complement
            // of red and blue follows x alone, so swapped channels show up.
            const auto v = static_cast<quint16>((x * 1789 + y * 2903) % 65536);
            // The first column is transparent, corner included because x is tested first; the rest
            // of the top row is opaque. Elsewhere the product wraps: at (10, 10) 97700 becomes
            // 32164.
            const auto a = static_cast<quint16>(x == 0 ? 0 : y == 0 ? 65535 : (x * y * 977) % 65536);
            // Neither format is premultiplied, so the image keeps its colour under alpha 0 and the
            // premultiply step has something to clear.
            image.setPixelColor(x, y, QColor::fromRgba64(v, static_cast<quint16>(65535 - v), static_cast<quint16>(x * 1771), a));
        }
    }
    return image;
}

// The table in the test fills these fields by position, so their order matters.
struct Variant {
    const char* name;
    bool sixteenSource;
    QStringList arguments;  // ImageMagick's, between the input and the output
    // Holds no length or CRC, which withChunk() adds; empty leaves the file as the converter wrote
    // it.
    QByteArray chunk = {};  // type and data of a chunk put before the pixels
    // Put before the output path with a colon, where ImageMagick reads it as the output format.
    const char* writer = "PNG";
};

// `png` with a chunk of `typeAndData` inserted before its first IDAT.
QByteArray withChunk(const QByteArray& png, const QByteArray& typeAndData) {
    if (typeAndData.isEmpty()) return png;
    // The search finds the type field, and a chunk starts 4 bytes earlier with its length. This
    // place is also behind a PLTE chunk, where tRNS has to stand.
    const qsizetype idat = png.indexOf("IDAT") - 4;
    QByteArray chunk;
    const auto be32 = [&chunk](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.append(static_cast<char>(v >> shift));
    };
    // The length counts the data alone, so the 4 bytes of the type come off: the 6 bytes of the
    // grey tRNS case give 2. The CRC covers type and data together.
    be32(static_cast<quint32>(typeAndData.size() - 4));
    chunk.append(typeAndData);
    be32(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), static_cast<uInt>(typeAndData.size()))));
    return png.left(idat) + chunk + png.mid(idat);
}

// Each variant is written by ImageMagick, then decoded three ways: by the format's decodeStraight,
// by Qt's reader with the premultiply functions, and by decodeImageBytes. All must agree exactly,
// without a tolerance.
TEST(CodecPngStraight, EveryKindOfPngGivesThePixelsOfQtsReader) {
    const QString magick = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    ASSERT_FALSE(magick.isEmpty()) << "convert-im6.q16 is needed (tools/install-deps installs it)";
    QTemporaryDir dir;
    const QString icc = dir.filePath(QStringLiteral("p3.icc"));
    test::writeFileBytes(icc, QColorSpace(QColorSpace::DisplayP3).iccProfile());
    for (const bool sixteen : {false, true}) {
        test::writeFileBytes(dir.filePath(sixteen ? QStringLiteral("in16.png") : QStringLiteral("in8.png")),
                             test::encodeWithQt(source(sixteen)));
    }
    const auto grey = [](int depth) {
        return QStringList{"-alpha", "off", "-colorspace", "Gray", "-depth", QString::number(depth), "-define",
                           "png:color-type=0", "-define", "png:bit-depth=" + QString::number(depth)};
    };
    const auto typed = [](int type, int depth) {
        return QStringList{"-depth", QString::number(depth), "-define", "png:color-type=" + QString::number(type), "-define",
                           "png:bit-depth=" + QString::number(depth)};
    };
    // The colour count has to fit the depth: 2 colours in 1 bit, 4 in 2 bits, 16 in 4 bits.
    const auto palette = [](int colours, int depth) {
        return QStringList{"-alpha", "off", "-colors", QString::number(colours), "-define", "png:color-type=3", "-define",
                           "png:bit-depth=" + QString::number(depth)};
    };
    const QStringList adam7{"-interlace", "PNG"};
    // A colour key can stand in for alpha only if the transparent pixels share one colour, so a
    // flat red rectangle is drawn and exactly that red made transparent.
    const QStringList key{"-alpha", "off", "-fill", "#ff0000", "-draw", "rectangle 3,3 9,9", "-transparent", "#ff0000"};
    // Chunks with zero bytes need the explicit size, or the QByteArray would end at the first
    // zero. The grey key is the two-byte sample 128; the palette's tRNS gives its first four
    // entries alpha 0, 64, 255 and 128, and later entries stay opaque.
    const std::vector<Variant> variants{
        {"grey 1", false, grey(1)},
        {"grey 2", false, grey(2)},
        {"grey 4", false, grey(4)},
        {"grey 8", false, grey(8)},
        {"grey 16", true, grey(16)},
        {"grey 8 Adam7", false, grey(8) + adam7},
        {"grey 8 keyed", false, grey(8), QByteArray("tRNS\0\x80", 6)},
        {"grey+alpha 8", false, QStringList{"-colorspace", "Gray"} + typed(4, 8)},
        {"grey+alpha 16", true, QStringList{"-colorspace", "Gray"} + typed(4, 16)},
        {"palette 1", false, palette(2, 1) + QStringList{"-define", "png:exclude-chunks=bKGD"}},
        {"palette 2", false, palette(4, 2)},
        {"palette 4", false, palette(16, 4)},
        {"palette 4 with tRNS", false, palette(16, 4), QByteArray("tRNS\x00\x40\xff\x80", 8)},
        {"palette 8 binary alpha", false, {}, {}, "PNG8"},
        {"palette 8 Adam7", false, palette(200, 8) + adam7},
        {"RGB 8", false, QStringList{"-alpha", "off"} + typed(2, 8)},
        {"RGB 16", true, QStringList{"-alpha", "off"} + typed(2, 16)},
        {"RGB 8 keyed", false, key + typed(2, 8)},
        {"RGBA 8", false, typed(6, 8)},
        {"RGBA 16", true, typed(6, 16)},
        {"RGBA 8 Adam7", false, typed(6, 8) + adam7},
        {"RGBA 16 Adam7", true, typed(6, 16) + adam7},
        {"RGBA 8 gAMA 0.3", false, QStringList{"-set", "gamma", "0.3"} + typed(6, 8)},
        {"RGB 16 gAMA 1.0", true, QStringList{"-alpha", "off", "-set", "gamma", "1.0"} + typed(2, 16)},
        {"RGBA 8 sRGB", false, typed(6, 8), QByteArray("sRGB\x01", 5)},
        {"RGBA 8 iCCP", false, QStringList{"-profile", icc} + typed(6, 8)},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        const QString out = dir.filePath(QStringLiteral("out.png"));
        // Without this, a converter run that wrote nothing would leave the previous variant's file
        // to be tested again.
        QFile::remove(out);
        const QStringList arguments = QStringList{dir.filePath(variant.sixteenSource ? "in16.png" : "in8.png")} +
                                      variant.arguments + QStringList{QString::fromLatin1(variant.writer) + ':' + out};
        ASSERT_EQ(QProcess::execute(magick, arguments), 0) << arguments.join(' ').toStdString();

        const EncodedImage encoded{withChunk(test::readFileBytes(out), variant.chunk), QStringLiteral("out.png")};
        const ImageFormat* format = findImageFormat(encoded);
        ASSERT_TRUE(format && format->decodeStraight);
        const ImageHeader header = format->readHeader(encoded);
        const std::optional<SourceFrame> straight = format->decodeStraight(encoded, header);
        ASSERT_TRUE(straight.has_value()) << "the file was left to Qt's reader";

        const QImage frame = qtImageDecode(encoded, header, 1u << 30);
        EXPECT_EQ(straight->width, frame.width());
        EXPECT_EQ(straight->height, frame.height());
        EXPECT_EQ(straight->rgba, premultipliedRgba8(frame));
        // The 16-bit buffer must exist exactly when Qt's frame has 16-bit channels, so an 8-bit
        // PNG must not gain one.
        EXPECT_EQ(straight->rgba16.hasValue(), hasSixteenBitChannels(frame.format()));
        if (hasSixteenBitChannels(frame.format())) {
            EXPECT_EQ(straight->rgba16, premultipliedRgba16(frame));
        }

        // The public entry point has to give the same two buffers as the direct call above.
        const DecodedImage decoded = decodeImageBytes(encoded.bytes);
        EXPECT_EQ(decoded.rgba, straight->rgba);
        EXPECT_EQ(decoded.rgba16, straight->rgba16);
    }
}

}  // namespace
}  // namespace corvane
