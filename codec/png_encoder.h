#pragma once

#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// The largest width or height the PNG writer accepts (libpng's own limit).
/// Sources beyond it are refused when their header is read, before any bake.
inline constexpr int kMaxPngSide = 1000000;

/// Encodes width × height RGBA8 bytes (straight alpha, stored as they are) as
/// an 8-bit RGBA PNG, colour type 6. Raises CodecError when the byte count
/// does not match the size, the size is empty or beyond kMaxPngSide, or the
/// encoder fails.
QByteArray encodePng(ByteView rgba, int width, int height);

}  // namespace corvane
