#pragma once

#include "codec/memory_budget.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/shared_array.h"

#include <QImage>

#include <array>
#include <memory>

namespace corvane {

/// A displayable image together with the RGBA8 bytes it shows. The image
/// reads those very bytes (no second copy), so reading a source's pixels for
/// a bake costs nothing and matches the command-line baker bit for bit.
struct DisplayImage {
    QImage image;  ///< premultiplied RGBA8 for a source, plain RGBA8 for the normal map, grey 8-bit for the other maps
    Bytes rgba;    ///< none for a grey map's image, which shows its one byte per pixel instead
    /// A source with 16 bits per channel keeps them here (premultiplied
    /// RGBA16) for its bakes; the picture and histogram still use `rgba`.
    Words rgba16;
    /// A source read as a normal map: its vectors and integrated heights,
    /// which its bakes read instead of the pixels; none for a picture.
    std::shared_ptr<const NormalSurface> surface = {};

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    /// What a bake reads, shared with this image.
    SourcePixels pixels() const { return {rgba, rgba16, width(), height(), surface}; }
};

/// Wraps `rgba` (width × height × 4 bytes) as a displayable image without
/// copying it. Raises std::invalid_argument when the size does not match.
DisplayImage imageFromRgba(const Bytes& rgba, int width, int height, bool premultiplied = false);

/// Wraps `grey` (width × height bytes, one per pixel) as a grey 8-bit image
/// without copying it. Raises std::invalid_argument when the size does not match.
DisplayImage imageFromGrey(const Bytes& grey, int width, int height);

/// A decoded source: its image and the luminance histogram of its pixels.
struct LoadedSource {
    DisplayImage picture;
    Histogram histogram;  ///< none when the pixels could not be read
};

/// Decodes encoded image bytes as a source: first frame, premultiplied RGBA8,
/// histogram. `fileName` is the name of the file they were read from, so that
/// the window chooses the decoder as the command-line baker does. Raises
/// CodecError with a short reason, also when the image would not fit `budget`.
LoadedSource decodeSource(const QByteArray& encoded, const MemoryBudget& budget, const QString& fileName = QString());

}  // namespace corvane
