#pragma once

#include "codec/memory_budget.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/shared_array.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace corvane {

/// The first frame of an image as premultiplied RGBA8, the form the pipeline
/// reads, by the exact rule in codec/premultiply.h.
struct DecodedImage {
    int width = 0;
    int height = 0;
    Bytes rgba;  ///< width × height × 4 bytes, R, G, B, A, colour premultiplied by alpha
    /// For a source with 16 bits per channel, the same pixels at 16 bits
    /// (premultiplied at 16 bits), which the bake reads instead; none otherwise.
    Words rgba16;

    /// What a bake reads, shared with this image.
    SourcePixels pixels() const { return {rgba, rgba16, width, height}; }
};

/// Decodes the image file at `path` as the studio reads a source: the format
/// comes from the bytes, except for a TGA without the 2.0 footer, which has
/// no signature and is known by its ".tga" name; only the first frame is
/// read; a JPEG or TIFF with an EXIF orientation is turned upright. Float
/// data (Radiance HDR, float TIFF) is taken as data: each channel clamped to [0, 1], × 255, rounded half
/// away from zero. A size that is invalid or too large to bake within
/// `budget` is refused before any pixel buffer exists. Raises CodecError
/// naming the path.
DecodedImage decodeImageFile(const QString& path, const MemoryBudget& budget = MemoryBudget::ofSystem());

/// The same for encoded bytes in memory, read from a file called `fileName`
/// (the name only, or empty when they come from no file); errors carry no path.
DecodedImage decodeImageBytes(const QByteArray& bytes, const MemoryBudget& budget = MemoryBudget::ofSystem(),
                              const QString& fileName = QString());

/// The size the header of the file at `path` claims, read from the file's
/// first 64 KiB alone; nothing when those do not tell it (a file that cannot
/// be read or is of no known format, a header further in, a format that
/// learns its size only while decoding). For planning work only: a decode
/// checks the whole file again.
std::optional<QSize> claimedImageSize(const QString& path);
/// The same from the first bytes of a file called `fileName` (the name only).
std::optional<QSize> claimedImageSize(const QByteArray& start, const QString& fileName);

}  // namespace corvane
