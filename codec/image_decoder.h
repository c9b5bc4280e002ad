#pragma once

#include "codec/memory_budget.h"
#include "pipeline/shared_array.h"

#include <QByteArray>
#include <QString>

namespace corvane {

/// The first frame of an image as premultiplied RGBA8, the form the pipeline
/// reads, by the exact rule in codec/premultiply.h.
struct DecodedImage {
    int width = 0;
    int height = 0;
    Bytes rgba;  ///< width × height × 4 bytes, R, G, B, A, colour premultiplied by alpha
};

/// Decodes the image file at `path` as the studio reads a source: the format
/// comes from the bytes, never from the file name; only the first frame is
/// read. A size that is invalid or too large to bake within `budget` is
/// refused before any pixel buffer exists. Raises CodecError naming the path.
DecodedImage decodeImageFile(const QString& path, const MemoryBudget& budget = MemoryBudget::ofSystem());

/// The same for encoded bytes in memory; errors carry no path.
DecodedImage decodeImageBytes(const QByteArray& bytes, const MemoryBudget& budget = MemoryBudget::ofSystem());

}  // namespace corvane
