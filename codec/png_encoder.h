#pragma once

#include "codec/png_text.h"
#include "pipeline/export_maps.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// The largest width or height the PNG writer accepts: libpng's default
/// limit, so that every file written here opens in libpng-based readers.
/// Sources beyond it are refused when their header is read, before any bake.
inline constexpr int kMaxPngSide = 1000000;

/// How the pixels handed to encodePng are laid out, and so what is written.
enum class PngLayout {
    rgba8,   ///< 4 bytes per pixel, R, G, B, A (straight alpha): colour type 6, 8 bits
    rgb8,    ///< 3 bytes per pixel, R, G, B: colour type 2, 8 bits
    grey16,  ///< 2 bytes per pixel, one std::uint16_t in the machine's byte order: colour type 0, 16 bits
};

/// Everything about a PNG besides its pixels.
struct PngWriteOptions {
    PngLayout layout = PngLayout::rgba8;
    PngCompression compression = PngCompression::balanced;
    std::vector<PngText> texts;  ///< written before the image data, in order
};

/// Bytes per pixel of the layout.
int bytesPerPixel(PngLayout layout);

/// Encodes width × height pixels, rows top to bottom, as a PNG of the
/// layout's colour type with the samples stored exactly as given (no gamma,
/// no alpha change, no interlacing). The rows are deflated in bands on all of
/// the pipeline's threads, and the bytes are the same whatever their number.
/// Raises CodecError when the size is empty or above kMaxPngSide, or the byte
/// count does not match it; std::bad_alloc when memory runs out.
QByteArray encodePng(ByteView pixels, int width, int height, PngLayout layout = PngLayout::rgba8);
QByteArray encodePng(ByteView pixels, int width, int height, const PngWriteOptions& options);

}  // namespace corvane
