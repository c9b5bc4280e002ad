#pragma once

#include "codec/png_encoder.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// Encodes width × height pixels in one of the PNG writer's layouts (8-bit
/// RGBA with straight alpha, 8-bit RGB, 16-bit grey), rows top to bottom, as
/// a TIFF of the same samples: Deflate with the horizontal predictor, in
/// strips deflated side by side on the pipeline's threads. Raises CodecError
/// when the size is empty or does not match the bytes.
QByteArray encodeTiff(ByteView pixels, int width, int height, PngLayout layout = PngLayout::rgba8);

}  // namespace corvane
