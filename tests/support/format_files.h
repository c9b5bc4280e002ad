#pragma once

// Files in the formats stb_image reads for the codec, written byte by byte
// from known pixels so that every expected value is known without asking any
// decoder. Pixels are straight RGBA8, rows from the top.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace corvane::test {

/// Deterministic straight RGBA8 pixels with every channel varying; alpha 255 unless `withAlpha`.
std::vector<std::uint8_t> patternPixels(int width, int height, bool withAlpha = false);

enum class TgaColour { trueColour, grey, colourMapped };

struct TgaLayout {
    TgaColour colour = TgaColour::trueColour;
    bool rle = false;
    bool topLeft = false;  ///< rows stored from the top; TGA's default is from the bottom
    bool footer = false;   ///< the TGA 2.0 footer, its only signature
    bool alpha = false;    ///< 32-bit true colour with 8 alpha bits
    bool fiveBits = false; ///< 16-bit true colour: 5 bits each of R, G, B (the top 5 of each byte)
};

/// A TGA of `rgba`. Grey files store the red channel; colour-mapped ones
/// build a palette of the distinct colours (at most 256).
QByteArray tgaFile(const std::vector<std::uint8_t>& rgba, int width, int height, const TgaLayout& layout);

/// A flattened RGB PSD (no layers), 8 bits per channel, or 16 when `words`
/// is given (width × height × 3 values, R, G, B); the composite raw or
/// PackBits-compressed.
QByteArray psdFile(const std::vector<std::uint8_t>& rgba, int width, int height, bool rle = false);
QByteArray psdFile16(const std::vector<std::uint16_t>& rgb, int width, int height, bool rle = false);

/// A flattened PSD of any channels: `planes` holds each channel's samples,
/// width × height each at `depth` bits (8 or 16), in colour `mode` (1 grey,
/// 3 RGB); a channel after the colours is the composite's alpha.
QByteArray psdPlanes(const std::vector<std::vector<std::uint16_t>>& planes, int width, int height, int depth, int mode,
                     bool rle = false);

/// A Radiance HDR of flat RGBE pixels (4 bytes each: R, G, B mantissas and a shared exponent).
QByteArray hdrFile(const std::vector<std::uint8_t>& rgbe, int width, int height);

/// A Softimage PIC with one uncompressed RGB packet.
QByteArray picFile(const std::vector<std::uint8_t>& rgba, int width, int height);

struct TiffLayout {
    int width = 1;
    int height = 1;
    int channels = 1;           ///< grey, grey + alpha, RGB or RGBA
    int bits = 8;               ///< per sample
    bool floats = false;        ///< IEEE floats (16, 32 or 64 bits), else unsigned integers
    bool tiled = false;         ///< 16 × 16 tiles, else strips of a few rows
    bool separate = false;      ///< one plane per channel
    int orientation = 1;        ///< the orientation tag: 1 top-left, … 8 left-bottom
};

/// A Deflate-compressed TIFF written by libtiff: `samples` holds
/// width × height × channels values, rows from the top, stored as the
/// layout's type (integers as they are, floats rounded to the type).
QByteArray tiffFile(const TiffLayout& layout, const std::vector<double>& samples);

/// The same bytes with the size in the header replaced, for hostile-header tests.
QByteArray tgaWithClaimedSize(QByteArray tga, std::uint16_t width, std::uint16_t height);
QByteArray psdWithClaimedSize(QByteArray psd, std::uint32_t width, std::uint32_t height);
QByteArray hdrWithClaimedSize(QByteArray hdr, int width, int height);
QByteArray picWithClaimedSize(QByteArray pic, std::uint16_t width, std::uint16_t height);

}  // namespace corvane::test
