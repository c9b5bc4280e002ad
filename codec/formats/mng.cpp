// MNG, the animated PNG's elder: Qt's plugin reads its first frame, learning
// the size only while decoding. Read, but not named in the lists.

#include "codec/formats/qt_reader.h"

namespace corvane {

ImageFormat mngFormat() {
    ImageFormat format = qtImageFormat(QStringLiteral("MNG"), {QStringLiteral("mng")}, "mng");
    format.unlisted = true;
    return format;
}

}  // namespace corvane
