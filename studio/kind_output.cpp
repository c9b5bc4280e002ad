#include "studio/kind_output.h"

#include "pipeline/map_pipeline.h"
#include "studio/background.h"

namespace corvane {

namespace {

// The R of every pixel of a grey RGBA8 map (R = G = B, alpha 255).
Bytes greyOf(const Bytes& rgba) {
    const std::size_t pixels = rgba.size() / 4;
    ArrayBuilder<std::uint8_t> grey(pixels);
    std::uint8_t* out = grey.data();
    const std::uint8_t* in = rgba.data();
    for (std::size_t i = 0; i < pixels; ++i) out[i] = in[4 * i];
    return std::move(grey).finish();
}

}  // namespace

Bytes MapPixels::rgba() const {
    if (!grey) return bytes;
    ArrayBuilder<std::uint8_t> rgba(bytes.size() * 4);
    std::uint8_t* out = rgba.data();
    const std::uint8_t* in = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = in[i];
        out[4 * i + 3] = 255;
    }
    return std::move(rgba).finish();
}

PreparedOutput prepareOutput(MapKind kind, BakeResult result, const MapSettings& bakedWith) {
    PreparedOutput prepared;
    const Bytes rgba = mapBytes(kind, result);
    const bool grey = kind != MapKind::normal;
    MapPixels pixels{grey ? greyOf(rgba) : rgba, result.width(), result.height(), grey};
    try {
        prepared.output.image = grey ? imageFromGrey(pixels.bytes, pixels.width, pixels.height)
                                     : imageFromRgba(pixels.bytes, pixels.width, pixels.height);
        // The field goes: the shown and exported map is made from the bytes,
        // and a field an export needs is baked again (fieldForExport).
        prepared.output.result = BakeResult(result.width(), result.height(), Field(), result.rgba());
        prepared.output.bakedWith = bakedWith;
    } catch (...) {
        prepared.imageFailure = currentExceptionText();
    }
    prepared.output.pixels = std::move(pixels);
    return prepared;
}

Field fieldForExport(MapKind kind, const DisplayImage& source, const MapSettings& bakedWith) {
    const BakeResult result = bakeMap(kind, source.pixels(), bakedWith);
    return result.field();
}

}  // namespace corvane
