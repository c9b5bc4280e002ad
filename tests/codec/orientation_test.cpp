#include "codec/image_decoder.h"
#include "tests/support/test_images.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// 32 × 16 in four flat quadrants: red, green over blue, white.
QImage quadrants() {
    QImage image(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool right = x >= 16;
            const bool bottom = y >= 8;
            image.setPixel(x, y, !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
        }
    }
    return image;
}

// A JPEG with an EXIF block that says "turn 90° clockwise to show" (orientation 6).
QByteArray jpegTurnedClockwise() {
    QByteArray jpeg = test::encodeWithQt(quadrants(), "jpeg");
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2A\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    return jpeg.insert(2, exif);  // right after the start-of-image marker
}

QByteArray tiffTurnedClockwise() {
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    EXPECT_TRUE(writer.write(quadrants()));
    return tiff;
}

// The colour at (x, y) of premultiplied opaque RGBA8, within a JPEG's error.
void expectColour(const DecodedImage& image, int x, int y, QRgb colour) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    EXPECT_NEAR(image.rgba[i], qRed(colour), 12) << x << ", " << y;
    EXPECT_NEAR(image.rgba[i + 1], qGreen(colour), 12) << x << ", " << y;
    EXPECT_NEAR(image.rgba[i + 2], qBlue(colour), 12) << x << ", " << y;
}

TEST(CodecOrientation, JpegAndTiffAreTurnedAsViewersShowThem) {
    QTemporaryDir dir;
    const std::pair<const char*, QByteArray> cases[] = {{"turned.jpg", jpegTurnedClockwise()}, {"turned.tif", tiffTurnedClockwise()}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        test::writeFileBytes(path, bytes);
        for (const DecodedImage& image : {decodeImageFile(path), decodeImageBytes(bytes)}) {
            ASSERT_EQ(image.width, 16);
            ASSERT_EQ(image.height, 32);
            // Turned clockwise, the left column of quadrants becomes the top row.
            expectColour(image, 4, 4, qRgb(0, 0, 255));
            expectColour(image, 12, 4, qRgb(255, 0, 0));
            expectColour(image, 4, 28, qRgb(255, 255, 255));
            expectColour(image, 12, 28, qRgb(0, 255, 0));
        }
    }
}

}  // namespace
}  // namespace corvane
