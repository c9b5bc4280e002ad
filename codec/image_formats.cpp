/*
 * Narrows the full format table to what this process can decode, caches that list once, and builds
 * the extension and name lists from it, so all three follow one order.
 */
#include "codec/image_formats.h"

#include <QImageReader>

#include <algorithm>

namespace corvane {

namespace {

std::vector<ImageFormat> installedFormats() {
    const QList<QByteArray> qtReaders = QImageReader::supportedImageFormats();
    std::vector<ImageFormat> formats = allImageFormats();
    // Only formats decoded by Qt depend on its plugins; the others stay whatever Qt reports.
    std::erase_if(formats, [&](const ImageFormat& format) {
        return format.unlisted || !format.refusal.isEmpty() ||
               (format.decoder == ImageDecoderKind::qt && !qtReaders.contains(format.qtFormat));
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
            // Formats may share an extension; the first one to bring it sets its place in the
            // list.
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
