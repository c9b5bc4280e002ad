// BMP, read by Qt's reader, which hands back a truncated file's missing
// rows as uninitialised pixels: a file too short for its rows is refused.

#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"

#include <algorithm>

namespace corvane {

namespace {

using bytes::le;
using bytes::Size;

// The widths and heights here are at most 32 bits, so products of two of
// them and a small factor stay far below 2^64.
bool isShort(QByteArrayView file) {
    const auto dataOffset = le(file, 10, 4);
    const auto headerSize = le(file, 14, 4);
    if (!dataOffset || !headerSize) return true;
    Size width = 0;
    Size height = 0;
    Size bitsPerPixel = 0;
    Size compression = 0;
    if (*headerSize == 12) {  // the old OS/2 header: 16-bit sizes, no compression
        const auto w = le(file, 18, 2), h = le(file, 20, 2), bits = le(file, 24, 2);
        if (!w || !h || !bits) return true;
        width = *w;
        height = *h;
        bitsPerPixel = *bits;
    } else {
        const auto w = le(file, 18, 4), h = le(file, 22, 4), bits = le(file, 28, 2), method = le(file, 30, 4);
        if (!w || !h || !bits || !method) return true;
        width = *w;
        // The height is signed: negative for rows stored from the top.
        const auto signedHeight = static_cast<std::int32_t>(static_cast<std::uint32_t>(*h));
        height = static_cast<Size>(signedHeight < 0 ? -static_cast<std::int64_t>(signedHeight) : signedHeight);
        bitsPerPixel = *bits;
        compression = *method;
    }
    // 0: none, 3 and 6: bit fields. Run lengths may skip pixels and end early
    // by design; JPEG and PNG inside a BMP report their own truncation.
    if (compression != 0 && compression != 3 && compression != 6) return false;
    if (width == 0 || height == 0 || bitsPerPixel == 0) return false;  // the reader refuses these itself
    const Size rowBits = width * bitsPerPixel;
    const Size paddedRow = (rowBits + 31) / 32 * 4;
    const Size lastRow = (rowBits + 7) / 8;  // some writers leave out the last row's padding
    const Size start = std::max<Size>(*dataOffset, 14 + *headerSize);
    return bytes::sizeOf(file) < start + paddedRow * (height - 1) + lastRow;
}

}  // namespace

ImageFormat bmpFormat() { return qtImageFormat(QStringLiteral("BMP"), {QStringLiteral("bmp")}, "bmp", {}, &isShort); }

}  // namespace corvane
