// MNG, the animated PNG's elder, which Qt's plugin would read: refused as
// SVG is. Its reader learns the size only while decoding, so a 171-byte file
// could claim any size, and artists keep textures in PNG anyway.

#include "codec/formats/image_format.h"

namespace corvane {

namespace {

bool probe(const EncodedImage& image) { return image.bytes.startsWith("\x8aMNG\r\n\x1a\n"); }

}  // namespace

ImageFormat mngFormat() {
    ImageFormat format;
    format.name = QStringLiteral("MNG");
    format.extensions = {QStringLiteral("mng")};
    format.qtFormat = "mng";
    format.probe = &probe;
    format.refusal = QStringLiteral("animated MNG is not supported; export a PNG");
    format.unlisted = true;
    return format;
}

}  // namespace corvane
