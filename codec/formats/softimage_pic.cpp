// Softimage PIC, read by stb_image.

#include "codec/formats/stb_internals.h"

namespace corvane {

namespace {

// A magic number, then "PICT" at byte 88.
bool probe(const EncodedImage& image) {
    const QByteArray& bytes = image.bytes;
    return bytes.size() >= 92 && bytes.startsWith(QByteArray("\x53\x80\xF6\x34", 4)) && bytes.mid(88, 4) == "PICT";
}

ImageHeader header(const EncodedImage& image) { return stbHeader(StbFormat::pic, image.bytes, 2 * 4); }

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    return stbDecode(StbFormat::pic, image.bytes, header.size());
}

}  // namespace

ImageFormat softimagePicFormat() {
    return stbImageFormat(QStringLiteral("Softimage PIC"), {QStringLiteral("pic")}, &probe, &header, &decode);
}

}  // namespace corvane
