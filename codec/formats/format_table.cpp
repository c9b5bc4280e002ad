/*
 * Holds the one table of format records and picks the record for an encoded image. Lookups return
 * references or pointers into function-local statics, built on first use and never changed, so
 * they stay valid while the program runs.
 */
#include "codec/formats/image_format.h"

#include "codec/formats/qt_reader.h"

#include <algorithm>

namespace corvane {

// One per record file.
ImageFormat pngFormat();
ImageFormat jpegFormat();
ImageFormat tgaFormat();
ImageFormat psdFormat();
ImageFormat tiffFormat();
ImageFormat openExrFormat();
ImageFormat pfmFormat();
ImageFormat bmpFormat();
ImageFormat webpFormat();
ImageFormat gifFormat();
ImageFormat radianceHdrFormat();
ImageFormat softimagePicFormat();
ImageFormat ppmFormat();
ImageFormat icoFormat();
ImageFormat icnsFormat();
ImageFormat xpmFormat();
ImageFormat xbmFormat();
ImageFormat wbmpFormat();
ImageFormat svgFormat();
ImageFormat mngFormat();
ImageFormat otherQtFormat();

const std::vector<ImageFormat>& allImageFormats() {
    // The order of the help text's list: the common texture formats first.
    static const std::vector<ImageFormat> formats{
        pngFormat(),  jpegFormat(), tgaFormat(),  psdFormat(),         tiffFormat(),         openExrFormat(), bmpFormat(),
        webpFormat(), gifFormat(),  radianceHdrFormat(), pfmFormat(), softimagePicFormat(), ppmFormat(), icoFormat(),
        icnsFormat(), xpmFormat(),  xbmFormat(),  wbmpFormat(),
        // Unlisted: refused, or read without being named.
        svgFormat(), mngFormat(),
    };
    return formats;
}

// The generic record is kept outside the table, so no loop over the formats meets it. An empty key
// matches no record and would get it too.
const ImageFormat& imageFormatForQtKey(const QByteArray& qtKey) {
    static const ImageFormat other = otherQtFormat();
    const std::vector<ImageFormat>& formats = allImageFormats();
    const auto it = std::find_if(formats.begin(), formats.end(), [&](const ImageFormat& f) { return f.knownToQtAs(qtKey); });
    return it == formats.end() ? other : *it;
}

const ImageFormat* findImageFormat(const EncodedImage& image) {
    const std::vector<ImageFormat>& formats = allImageFormats();
    // The signature pass finishes over the whole table before any name is asked, so a guess by
    // name in an early row cannot beat a signature in a later one.
    for (const ImageFormat& format : formats) {
        if (format.probe && format.probe(image)) return &format;
    }
    for (const ImageFormat& format : formats) {
        if (format.probeByName && format.probeByName(image)) return &format;
    }
    const QByteArray qtKey = qtDetectedFormat(image.bytes);
    // Without this test an unrecognised file would be given the generic record instead of nothing.
    if (qtKey.isEmpty()) return nullptr;
    return &imageFormatForQtKey(qtKey);
}

}  // namespace corvane
