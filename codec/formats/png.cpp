// PNG, read by Qt's reader (libpng).

#include "codec/formats/qt_reader.h"

namespace corvane {

ImageFormat pngFormat() { return qtImageFormat(QStringLiteral("PNG"), {QStringLiteral("png")}, "png"); }

}  // namespace corvane
