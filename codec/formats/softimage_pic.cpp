// Softimage PIC, read by stb_image.

#include "codec/formats/byte_fields.h"
#include "codec/formats/stb_internals.h"

#include <bit>

namespace corvane {

namespace {

// A magic number, then "PICT" at byte 88.
bool probe(const EncodedImage& image) {
    const QByteArray& bytes = image.bytes;
    return bytes.size() >= 92 && bytes.startsWith(QByteArray("\x53\x80\xF6\x34", 4)) && bytes.mid(88, 4) == "PICT";
}

ImageHeader header(const EncodedImage& image) { return stbHeader(StbFormat::pic, image.bytes, 2 * 4); }

// stb_image fills its whole buffer before it reads a row, so a claimed size
// is checked against the bytes present: every row holds at least one run of
// each packet (a count and a value per channel); an uncompressed packet, all
// of its samples. 104 header bytes, then the packets of 4 bytes each.
bool isShort(QByteArrayView file) {
    const auto width = bytes::be(file, 88 + 4, 2), height = bytes::be(file, 88 + 6, 2);
    if (!width || !height) return true;
    bytes::Size perRow = 0;
    qsizetype at = 104;
    for (bool chained = true; chained; at += 4) {
        const auto chain = bytes::be(file, at, 1), type = bytes::be(file, at + 2, 1), channels = bytes::be(file, at + 3, 1);
        if (!chain || !type || !channels) return true;
        chained = *chain != 0;
        const auto count = static_cast<bytes::Size>(std::popcount(static_cast<unsigned>(*channels & 0xf0)));
        switch (*type) {
            case 0: perRow += *width * count; break;
            case 1: perRow += (*width + 254) / 255 * (1 + count); break;     // runs of at most 255
            case 2: perRow += (*width + 65534) / 65535 * (1 + count); break;  // runs of at most 65535
            default: return false;  // the decoder refuses it
        }
        if (at > 104 + 4 * 10) return false;  // the decoder refuses this many packets
    }
    return bytes::sizeOf(file) < static_cast<bytes::Size>(at) + *height * perRow;
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    return stbDecode(StbFormat::pic, image.bytes, header.size());
}

}  // namespace

ImageFormat softimagePicFormat() {
    ImageFormat format = stbImageFormat(QStringLiteral("Softimage PIC"), {QStringLiteral("pic")}, &probe, &header, &decode);
    format.isShort = &isShort;
    format.mimeTypes = {QStringLiteral("image/x-softimage-pic")};
    return format;
}

}  // namespace corvane
