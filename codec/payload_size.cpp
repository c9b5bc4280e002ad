/*
 * Looks up the format's record and lets its own check, when set, judge the bytes.
 */
#include "codec/payload_size.h"

#include "codec/formats/image_format.h"

namespace corvane {

bool payloadIsShort(const QByteArray& format, QByteArrayView file) {
    const ImageFormat& record = imageFormatForQtKey(format);
    return record.isShort && record.isShort(file);
}

}  // namespace corvane
