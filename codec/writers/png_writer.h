#pragma once

#include "codec/writers/map_writer.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// The largest width or height the PNG writer accepts: libpng's default
/// limit, so that every file written here opens in libpng-based readers.
/// Sources beyond it are refused when their header is read, before any bake.
inline constexpr int kMaxPngSide = 1000000;

/// Encodes width × height pixels, rows top to bottom, as a PNG of the
/// layout's colour type with the samples stored exactly as given (no gamma,
/// no alpha change, no interlacing). The rows are deflated in bands on all of
/// the pipeline's threads, and the bytes are the same whatever their number.
/// Raises CodecError when the size is empty or above kMaxPngSide, or the byte
/// count does not match it; std::bad_alloc when memory runs out.
QByteArray encodePng(ByteView pixels, int width, int height, PixelLayout layout = PixelLayout::rgba8);
QByteArray encodePng(ByteView pixels, int width, int height, const WriteOptions& options);

}  // namespace corvane
