/*
 * Wraps pixel arrays as QImages over the same memory, and builds a loaded source from encoded
 * bytes on top of that. Sizes are checked before QImage gets the bare pointer, because it cannot
 * tell how many bytes lie behind it. Each non-empty image carries its own heap-allocated Bytes
 * handle, which releaseBytes deletes once the last QImage sharing the data is gone.
 */
#include "studio/source_image.h"

#include "codec/image_decoder.h"
#include "pipeline/map_pipeline.h"

#include <stdexcept>
#include <string>

namespace corvane {

namespace {

// Keeps the bytes alive for as long as the image (or any copy of it) reads them.
void releaseBytes(void* handle) { delete static_cast<Bytes*>(handle); }

}  // namespace

DisplayImage imageFromRgba(const Bytes& rgba, int width, int height, bool premultiplied) {
    // Negative sizes are refused before the casts, which would wrap them to huge values. The
    // product is taken in size_t because 40000 × 40000 × 4 overflows an int.
    if (width < 0 || height < 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("image of " + std::to_string(width) + " × " + std::to_string(height) + " px needs " +
                                    std::to_string(static_cast<std::size_t>(width) * height * 4) + " bytes, got " +
                                    std::to_string(rgba.size()));
    }
    if (width == 0 || height == 0) return DisplayImage{QImage(), rgba, {}};
    const auto format = premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    // The const data constructor never writes to the bytes: a painter that
    // wants to change the image detaches a copy first.
    QImage image(rgba.data(), width, height, width * 4, format, &releaseBytes, new Bytes(rgba));
    return DisplayImage{std::move(image), rgba, {}};
}

DisplayImage imageFromGrey(const Bytes& grey, int width, int height) {
    if (width < 0 || height < 0 || grey.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("grey image of " + std::to_string(width) + " × " + std::to_string(height) + " px needs " +
                                    std::to_string(static_cast<std::size_t>(width) * height) + " bytes, got " +
                                    std::to_string(grey.size()));
    }
    if (width == 0 || height == 0) return DisplayImage{};
    // The row length is given because QImage otherwise expects rows padded to 4 bytes; a 5-pixel
    // row here takes 5, not 8.
    QImage image(grey.data(), width, height, width, QImage::Format_Grayscale8, &releaseBytes, new Bytes(grey));
    return DisplayImage{std::move(image), {}, {}};
}

LoadedSource decodeSource(const QByteArray& encoded, const MemoryBudget& budget, const QString& fileName) {
    const DecodedImage decoded = decodeImageBytes(encoded, budget, fileName);
    LoadedSource source;
    source.picture = imageFromRgba(decoded.rgba, decoded.width, decoded.height, true);
    // Set afterwards, as imageFromRgba leaves the 16-bit pixels empty.
    source.picture.rgba16 = decoded.rgba16;
    // Without pixels the histogram pointer stays null, so readers must test it.
    if (!decoded.rgba.empty()) source.histogram = std::make_shared<const std::array<int, 64>>(histogram(decoded.rgba.view()));
    return source;
}

}  // namespace corvane
