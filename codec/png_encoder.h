#pragma once

#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// Encodes width × height RGBA8 bytes (straight alpha, stored as they are) as
/// an 8-bit RGBA PNG, colour type 6. Raises CodecError when the byte count
/// does not match the size, the size is empty, or the encoder fails.
QByteArray encodePng(ByteView rgba, int width, int height);

}  // namespace corvane
