#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvane {

/// Whether an encoded image is too short to hold the pixels its header
/// claims, judged before decoding by the truncation check of its format's
/// record (codec/formats/), for formats whose decoders would otherwise hand
/// back a partly unwritten image. `format` is Qt's reader name for it
/// ("bmp", "tga", "pgm", "gif", …); formats without a check are never short
/// here (their decoders report truncation).
bool payloadIsShort(const QByteArray& format, QByteArrayView file);

}  // namespace corvane
