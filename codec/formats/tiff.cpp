// TIFF, read by Qt's reader (libtiff).

#include "codec/formats/qt_reader.h"

namespace corvane {

ImageFormat tiffFormat() {
    return qtImageFormat(QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}, "tiff", {"tif"});
}

}  // namespace corvane
