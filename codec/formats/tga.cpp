// TGA: every variant (true colour, grey, colour-mapped, run-length, 16-bit),
// read by stb_image; Qt's reader takes only uncompressed TGA 2.0 files.

#include "codec/file_signatures.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/stb_internals.h"

namespace corvane {

namespace {


bool hasFooter(const EncodedImage& image) {
    return image.bytes.size() >= kTgaFooterSignature.size() + 18 && image.bytes.endsWith(kTgaFooterSignature);
}

// An older TGA has no signature: it is known by its name and a header that
// reads as a TGA's. Qt is not asked first for those: its ICO reader takes
// the first bytes of a true-colour TGA for a cursor's and then fails.
bool namedTga(const EncodedImage& image) {
    if (!image.fileName.endsWith(QLatin1String(".tga"), Qt::CaseInsensitive)) return false;
    int width = 0;
    int height = 0;
    return stbHeaderSize(StbFormat::tga, image.bytes, width, height);
}

// stb_image's buffer and its conversion to four channels.
ImageHeader header(const EncodedImage& image) { return stbHeader(StbFormat::tga, image.bytes, 2 * 4); }

// Every pixel of an uncompressed file is stored; a run-length packet of a
// header byte and a value covers at most 128 pixels.
bool isShort(QByteArrayView file) {
    using bytes::le;
    const auto idLength = le(file, 0, 1), mapType = le(file, 1, 1), imageType = le(file, 2, 1);
    const auto mapLength = le(file, 5, 2), mapEntryBits = le(file, 7, 1);
    const auto width = le(file, 12, 2), height = le(file, 14, 2), bits = le(file, 16, 1);
    if (!idLength || !mapType || !imageType || !mapLength || !mapEntryBits || !width || !height || !bits) return true;
    const bytes::Size pixelBytes = (*bits + 7) / 8;
    const bytes::Size map = *mapType == 1 ? *mapLength * ((*mapEntryBits + 7) / 8) : 0;
    const bytes::Size start = 18 + *idLength + map;
    const bytes::Size pixels = *width * *height;
    switch (*imageType) {
        case 1:
        case 2:
        case 3:  // colour-mapped, true-colour, grey
            return bytes::sizeOf(file) < start + pixels * pixelBytes;
        case 9:
        case 10:
        case 11:  // run-length
            return bytes::sizeOf(file) < start + (pixels + 127) / 128 * (1 + pixelBytes);
        default:
            return false;
    }
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    return stbDecode(StbFormat::tga, image.bytes, header.size());
}

}  // namespace

ImageFormat tgaFormat() {
    ImageFormat format = stbImageFormat(QStringLiteral("TGA"), {QStringLiteral("tga")}, &hasFooter, &header, &decode);
    format.qtAliases = {"tga"};  // Qt's reader takes a few TGAs: they are read here all the same
    format.probeByName = &namedTga;
    format.isShort = &isShort;
    return format;
}

}  // namespace corvane
