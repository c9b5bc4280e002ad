#pragma once

// The parts of a record for formats that Qt's readers and image plugins
// decode: content detection, the header through QImageReader, and the decode
// with Qt's allocation limit raised to what the header was allowed.

#include "codec/formats/image_format.h"

namespace corvane {

/// Qt's name for the format of `bytes` ("png", "pgm", …), empty when none of
/// its readers takes them.
QByteArray qtDetectedFormat(const QByteArray& bytes);

/// The size Qt's reader claims, turned as the decode will turn it (EXIF
/// orientation), and the bytes per pixel of the frame it will make.
ImageHeader qtImageHeader(const EncodedImage& image);

/// The first frame by Qt's reader. Damage a decoder reports only through
/// Qt's message handler (libjpeg's "Premature end of JPEG file") refuses it.
QImage qtImageDecode(const EncodedImage& image, const ImageHeader& header, std::uint64_t bufferBytes);

/// "unsupported or corrupt image (detail; formats read: PNG, …)", for a
/// decoder whose own reason says nothing of either.
QString unsupportedOrCorrupt(const QString& detail);

/// A record read by Qt alone.
ImageFormat qtImageFormat(QString name, QStringList extensions, QByteArray qtFormat, QList<QByteArray> aliases = {},
                          bool (*isShort)(QByteArrayView) = nullptr);

/// Qt's widest pixel format (four 32-bit floats), assumed when the reader
/// cannot tell its format before decoding.
inline constexpr int kWidestBytesPerPixel = 16;

/// The RGBA16 copy a source with 16 bits per channel keeps for its bake.
inline constexpr int kSixteenBitSourceBytesPerPixel = 8;

/// Bytes per pixel of a Qt frame of `format` and what the decoder keeps
/// beside it (the RGBA16 copy of a 16-bit source).
int qtFrameBytesPerPixel(QImage::Format format);

}  // namespace corvane
