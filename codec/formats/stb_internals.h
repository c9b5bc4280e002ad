#pragma once

// The formats stb_image decodes for the codec (TGA, Radiance HDR, Softimage
// PIC), through its format-specific loaders. stb_image is not
// hardened against hostile files, so it is only ever run after its header
// has been read and the size accepted, and only these three loaders are
// compiled in.

#include "codec/formats/image_format.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace corvane {

enum class StbFormat { tga, hdr, pic };

/// The size in the format's header as stb_image reads it; false when it
/// cannot (stbFailureReason() says why).
bool stbHeaderSize(StbFormat format, const QByteArray& bytes, int& width, int& height);

/// stb_image's reason for its last failure on this thread.
QString stbFailureReason();

/// The header of a file whose signature is the format's: its size, and
/// `decoderBytesPerPixel` for stb_image's buffer and its conversion. Raises
/// CodecError (without a path) when stb_image cannot read the header.
ImageHeader stbHeader(StbFormat format, const QByteArray& bytes, int decoderBytesPerPixel);

/// The image at `size` (as its header claimed), as RGBA8888. Radiance floats are taken
/// as data: each channel clamped to [0, 1], × 255 and rounded half away from
/// zero. A decode that wants bytes beyond the end of the file stops there.
/// Raises CodecError (without a path).
QImage stbDecode(StbFormat format, const QByteArray& bytes, QSize size);

/// A record read by stb_image.
ImageFormat stbImageFormat(QString name, QStringList extensions, bool (*probe)(const EncodedImage&),
                           ImageHeader (*readHeader)(const EncodedImage&),
                           QImage (*decode)(const EncodedImage&, const ImageHeader&, std::uint64_t));

}  // namespace corvane
