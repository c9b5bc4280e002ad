// JPEG, read by Qt's reader (libjpeg). Qt hands back a truncated file's
// missing blocks as uninitialised pixels, so a file too short for its
// claimed size is refused before that.

#include "codec/codec_error.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"

#include <algorithm>

namespace corvane {

namespace {

using bytes::Size;

// Huffman-coded JPEG spends at least one bit on every 8 × 8 block of every
// component (the code of its DC difference), in the first scan that holds
// it; arithmetic coding can spend less and is left alone.
bool isShort(QByteArrayView file) {
    qsizetype at = 2;  // after the start-of-image marker
    while (true) {
        // Segments: 0xFF, a marker, then a big-endian length that counts itself.
        const auto marker = bytes::be(file, at, 2);
        const auto length = bytes::be(file, at + 2, 2);
        if (!marker || !length || (*marker >> 8) != 0xff) return false;  // the decoder judges what it cannot walk
        const Size code = *marker & 0xff;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (!frame) {
            if (code == 0xda) return false;  // a scan before any frame header
            at += 2 + static_cast<qsizetype>(*length);
            continue;
        }
        if (code >= 0xc9) return false;  // arithmetic coding
        const auto height = bytes::be(file, at + 5, 2), width = bytes::be(file, at + 7, 2), components = bytes::be(file, at + 9, 1);
        if (!height || !width || !components || *height == 0 || *width == 0) return false;
        Size maxH = 1, maxV = 1;
        for (Size c = 0; c < *components; ++c) {
            const auto sampling = bytes::be(file, at + 11 + static_cast<qsizetype>(3 * c), 1);
            if (!sampling) return true;
            maxH = std::max<Size>(maxH, std::max<Size>(1, *sampling >> 4));
            maxV = std::max<Size>(maxV, std::max<Size>(1, *sampling & 15));
        }
        Size blocks = 0;
        for (Size c = 0; c < *components; ++c) {
            const Size sampling = static_cast<std::uint8_t>(file[at + 11 + static_cast<qsizetype>(3 * c)]);
            const Size h = std::max<Size>(1, sampling >> 4), v = std::max<Size>(1, sampling & 15);
            blocks += (*width * h / maxH + 7) / 8 * ((*height * v / maxV + 7) / 8);
        }
        return bytes::sizeOf(file) * 8 < blocks;
    }
}

// libjpeg keeps every APPn and comment segment in a list it walks to the end
// for each new one, so N segments cost time in N²: 60,000 empty ones, 360 KB,
// take most of a minute before the size is known. No real file has more than
// a few dozen (EXIF, XMP, ICC profile chunks).
constexpr int kMostMarkerSegments = 1000;

// Counts the segments before the first scan, as libjpeg would save them.
int markerSegmentsBeforeScan(QByteArrayView file) {
    int segments = 0;
    qsizetype at = 2;  // after the start-of-image marker
    while (true) {
        const auto marker = bytes::be(file, at, 2);
        const auto length = bytes::be(file, at + 2, 2);
        if (!marker || !length || (*marker >> 8) != 0xff) return segments;
        const Size code = *marker & 0xff;
        if (code == 0xda) return segments;
        if ((code >= 0xe0 && code <= 0xef) || code == 0xfe) ++segments;
        if (segments > kMostMarkerSegments) return segments;
        at += 2 + static_cast<qsizetype>(*length);
    }
}

ImageHeader header(const EncodedImage& image) {
    if (markerSegmentsBeforeScan(image.bytes) > kMostMarkerSegments) {
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: more than %1 marker segments before the picture")
                                        .arg(kMostMarkerSegments));
    }
    return qtImageHeader(image);
}

}  // namespace

ImageFormat jpegFormat() {
    ImageFormat format =
        qtImageFormat(QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}, "jpeg", {"jpg"}, &isShort);
    format.readHeader = &header;
    return format;
}

}  // namespace corvane
