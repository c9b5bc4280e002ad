#pragma once

// Real image files for the codec and command-line tests, built from explicit
// pixel values so that every expected byte is known without asking Qt.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace corvane::test {

using Pixels = std::vector<std::uint8_t>;

/// The fields of a PNG's IHDR chunk.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;
};
PngHeader readPngHeader(const QByteArray& png);

QByteArray encodeWithQt(const QImage& image, const char* format = "png");
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

/// A PNG whose IHDR claims another size, with its CRC fixed so that decoders
/// believe it. No pixel data to match: only the header is read.
QByteArray withClaimedSize(QByteArray png, std::uint32_t width, std::uint32_t height);

/// An opaque RGB image of deterministic noise with some structure, as PNG.
QByteArray noisePng(int width, int height, std::uint32_t seed);

/// A GIF89a animation of indexed frames over one palette of 4 colours.
QByteArray animatedGif(int width, int height, const std::vector<QRgb>& palette,
                       const std::vector<std::vector<std::uint8_t>>& frames);

/// A file whose decoded form is known: premultiplied RGBA8, rows from the top.
struct FormatCase {
    const char* name;
    QString fileName;
    QByteArray bytes;
    int width;
    int height;
    Pixels expected;
    PngHeader png;   ///< the header the fixture must have (bitDepth 0: not a PNG)
    int frames = 1;  ///< frames the fixture must hold
};

/// 16-bit, grey, paletted, straight-alpha, animated GIF and misnamed files.
std::vector<FormatCase> formatCases();

/// RGBA8 bytes of a decoded PNG map, straight alpha, as written.
Pixels straightRgbaOf(const QString& path);

}  // namespace corvane::test
