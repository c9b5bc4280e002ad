// GIF, read by Qt's reader (the first frame only), which hands back a
// truncated frame's missing pixels as uninitialised ones.

#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"

namespace corvane {

namespace {

using bytes::le;
using bytes::Size;

// Walks the blocks to the end of the first frame's data: its codes can stand
// for at most 4096 pixels each, and the data must end with its terminator.
bool isShort(QByteArrayView file) {
    const auto packed = le(file, 10, 1);
    if (file.size() < 13 || !packed) return true;
    qsizetype at = 13;
    if (*packed & 0x80) at += 3 * (qsizetype{2} << (*packed & 7));
    // Sub-blocks: a length byte, that many bytes, until a length of 0.
    const auto skipSubBlocks = [&](Size* dataBytes) {
        while (true) {
            const auto length = le(file, at, 1);
            if (!length) return false;
            ++at;
            if (*length == 0) return true;
            at += static_cast<qsizetype>(*length);
            if (dataBytes) *dataBytes += *length;
        }
    };
    while (true) {
        const auto block = le(file, at, 1);
        if (!block) return true;
        ++at;
        if (*block == 0x21) {  // extension: a label, then sub-blocks
            ++at;
            if (!skipSubBlocks(nullptr)) return true;
        } else if (*block == 0x2c) {  // image: descriptor, local colour table, code size, data
            const auto width = le(file, at + 4, 2), height = le(file, at + 6, 2), flags = le(file, at + 8, 1);
            if (!width || !height || !flags) return true;
            at += 9;
            if (*flags & 0x80) at += 3 * (qsizetype{2} << (*flags & 7));
            ++at;  // the smallest code size
            Size dataBytes = 0;
            if (!skipSubBlocks(&dataBytes)) return true;
            // Codes are at least 3 bits wide and stand for at most 4096 pixels.
            return *width * *height > (dataBytes * 8 / 3 + 1) * 4096;
        } else {
            return true;  // the trailer, or no block at all, before any frame
        }
    }
}

}  // namespace

ImageFormat gifFormat() { return qtImageFormat(QStringLiteral("GIF"), {QStringLiteral("gif")}, "gif", {}, &isShort); }

}  // namespace corvane
