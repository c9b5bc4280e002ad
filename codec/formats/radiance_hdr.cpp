// Radiance HDR, read by stb_image; its floats are taken as data.

#include "codec/formats/stb_internals.h"

namespace corvane {

namespace {

bool probe(const EncodedImage& image) {
    return image.bytes.startsWith("#?RADIANCE\n") || image.bytes.startsWith("#?RGBE\n");
}

// stb_image's four floats per pixel, then the RGBA8 picture made from them.
ImageHeader header(const EncodedImage& image) { return stbHeader(StbFormat::hdr, image.bytes, 16 + 4); }

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    return stbDecode(StbFormat::hdr, image.bytes, header.size());
}

}  // namespace

ImageFormat radianceHdrFormat() {
    ImageFormat format = stbImageFormat(QStringLiteral("Radiance HDR"), {QStringLiteral("hdr")}, &probe, &header, &decode);
    format.mimeTypes = {QStringLiteral("image/vnd.radiance")};
    return format;
}

}  // namespace corvane
