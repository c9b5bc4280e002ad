// Formats Qt's readers and image plugins decode as they are, with nothing
// for the codec to add: WebP, ICO, ICNS, XPM, XBM, WBMP, and any other
// reader a Qt plugin brings (read, but not named in the lists).

#include "codec/formats/qt_reader.h"

namespace corvane {

ImageFormat webpFormat() { return qtImageFormat(QStringLiteral("WebP"), {QStringLiteral("webp")}, "webp"); }
ImageFormat icoFormat() { return qtImageFormat(QStringLiteral("ICO"), {QStringLiteral("ico"), QStringLiteral("cur")}, "ico", {"cur"}); }
ImageFormat icnsFormat() { return qtImageFormat(QStringLiteral("ICNS"), {QStringLiteral("icns")}, "icns"); }
ImageFormat xpmFormat() { return qtImageFormat(QStringLiteral("XPM"), {QStringLiteral("xpm")}, "xpm"); }
ImageFormat xbmFormat() { return qtImageFormat(QStringLiteral("XBM"), {QStringLiteral("xbm")}, "xbm"); }
ImageFormat wbmpFormat() { return qtImageFormat(QStringLiteral("WBMP"), {QStringLiteral("wbmp")}, "wbmp"); }

ImageFormat otherQtFormat() {
    ImageFormat format = qtImageFormat(QStringLiteral("other Qt reader"), {}, {});
    format.unlisted = true;
    return format;
}

}  // namespace corvane
