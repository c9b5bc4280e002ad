#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvane {

/// Whether an encoded image is too short to hold the pixels its header
/// claims, judged before decoding, for formats whose decoders would
/// otherwise hand back a partly unwritten image:
/// - BMP without compression, uncompressed TGA and binary PNM store a known
///   number of bytes per row: the file must hold every row;
/// - ASCII PNM needs a character per sample, run-length TGA a packet per
///   128 pixels, Huffman-coded JPEG a bit per 8 × 8 block, a GIF frame's
///   compressed codes can stand for at most 4096 pixels each, and the GIF
///   frame's data must end with its terminator.
/// `format` is the reader's name for it ("bmp", "tga", "pgm", "gif", …);
/// other formats are never short here (their decoders report truncation).
bool payloadIsShort(const QByteArray& format, QByteArrayView file);

}  // namespace corvane
