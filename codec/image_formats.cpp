#include "codec/image_formats.h"

#include <QImageReader>

#include <algorithm>

namespace corvane {

namespace {

std::vector<ImageFormat> allFormats() {
    using K = ImageDecoderKind;
    return {
        {QStringLiteral("PNG"), {QStringLiteral("png")}, K::qt, "png"},
        {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}, K::qt, "jpeg"},
        {QStringLiteral("TGA"), {QStringLiteral("tga")}, K::stb, {}},
        {QStringLiteral("PSD"), {QStringLiteral("psd")}, K::stb, {}},
        {QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}, K::qt, "tiff"},
        {QStringLiteral("BMP"), {QStringLiteral("bmp")}, K::qt, "bmp"},
        {QStringLiteral("WebP"), {QStringLiteral("webp")}, K::qt, "webp"},
        {QStringLiteral("GIF"), {QStringLiteral("gif")}, K::qt, "gif"},
        {QStringLiteral("Radiance HDR"), {QStringLiteral("hdr")}, K::stb, {}},
        {QStringLiteral("Softimage PIC"), {QStringLiteral("pic")}, K::stb, {}},
        {QStringLiteral("PPM"), {QStringLiteral("ppm"), QStringLiteral("pgm"), QStringLiteral("pbm")}, K::qt, "ppm"},
        {QStringLiteral("ICO"), {QStringLiteral("ico"), QStringLiteral("cur")}, K::qt, "ico"},
        {QStringLiteral("ICNS"), {QStringLiteral("icns")}, K::qt, "icns"},
        {QStringLiteral("XPM"), {QStringLiteral("xpm")}, K::qt, "xpm"},
        {QStringLiteral("XBM"), {QStringLiteral("xbm")}, K::qt, "xbm"},
        {QStringLiteral("WBMP"), {QStringLiteral("wbmp")}, K::qt, "wbmp"},
    };
}

std::vector<ImageFormat> installedFormats() {
    const QList<QByteArray> qtReaders = QImageReader::supportedImageFormats();
    std::vector<ImageFormat> formats = allFormats();
    std::erase_if(formats, [&](const ImageFormat& format) {
        return format.decoder == ImageDecoderKind::qt && !qtReaders.contains(format.qtFormat);
    });
    return formats;
}

}  // namespace

const std::vector<ImageFormat>& readableImageFormats() {
    // Qt's plugins are found once per process; so is this list.
    static const std::vector<ImageFormat> formats = installedFormats();
    return formats;
}

QStringList readableImageExtensions() {
    QStringList extensions;
    for (const ImageFormat& format : readableImageFormats()) {
        for (const QString& extension : format.extensions) {
            if (!extensions.contains(extension)) extensions << extension;
        }
    }
    return extensions;
}

QString readableImageFormatNames() {
    QStringList names;
    for (const ImageFormat& format : readableImageFormats()) names << format.name;
    return names.join(QStringLiteral(", "));
}

}  // namespace corvane
