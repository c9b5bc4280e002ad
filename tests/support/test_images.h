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

/// A 16-bit grey (channels 1) or RGB (3) PNG with a tRNS colour key, written
/// chunk by chunk: `samples` holds width × height × channels values.
QByteArray sixteenBitKeyedPng(const std::vector<std::uint16_t>& samples, int width, int height, int channels,
                              const std::vector<std::uint16_t>& key);

/// An opaque RGB image of deterministic noise with some structure, as PNG
/// or in another format Qt writes ("jpg", "bmp", "ppm", …).
QByteArray noisePng(int width, int height, std::uint32_t seed);
QByteArray noiseImage(int width, int height, std::uint32_t seed, const char* format);

/// The grey hill of fixtures::hillImage as an 8-bit RGBA PNG.
QByteArray hillPng(int size);

/// A GIF89a animation of indexed frames over one palette of 4 colours.
QByteArray animatedGif(int width, int height, const std::vector<QRgb>& palette,
                       const std::vector<std::vector<std::uint8_t>>& frames);

/// An uncompressed 24-bit BMP of `pixels` (rows from the top), stored from
/// the bottom as most writers do, or from the top (a negative height).
QByteArray bmp24(int width, int height, const std::vector<QRgb>& pixels, bool topDown = false);

/// A one-image MNG holding the chunks of `png`.
QByteArray mngOf(const QByteArray& png);

/// Hostile headers: a file of `bytes` bytes whose header claims the size,
/// with no pixel data to match.
QByteArray claimedBmp(std::int32_t width, std::int32_t height, int bytes);
QByteArray claimedGif(int width, int height);
/// A real JPEG whose frame header is rewritten to claim another size.
QByteArray claimedJpeg(QByteArray jpeg, int width, int height);

/// An SVG whose every level draws the level below it twice, `levels` deep.
QByteArray nestedUseSvg(int levels);

/// `bytes` in a gzip stream of stored (uncompressed) blocks, as an SVGZ holds its SVG.
QByteArray gzipStored(const QByteArray& bytes);

/// A 16-bit grey PNG of one row, width values from `first` upwards in steps
/// of one: a ripple finer than one 8-bit level when width is below 257.
QByteArray greyRamp16Png(int width, std::uint16_t first);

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

/// 16-bit, grey, paletted, straight-alpha, animated GIF, top-down BMP, MNG,
/// PNM and misnamed files.
std::vector<FormatCase> formatCases();

/// RGBA8 bytes of a decoded PNG map, straight alpha, as written.
Pixels straightRgbaOf(const QString& path);

}  // namespace corvane::test
