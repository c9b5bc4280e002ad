#include "studio/kind_output.h"

#include "pipeline/map_pipeline.h"
#include "studio/background.h"

namespace corvane {

PreparedOutput prepareOutput(MapKind kind, BakeResult result, const MapSettings& bakedWith) {
    PreparedOutput prepared;
    MapPixels pixels{mapBytes(kind, result), result.width(), result.height()};
    try {
        prepared.output.image = imageFromRgba(pixels.rgba, pixels.width, pixels.height);
        prepared.output.result = std::move(result);
        prepared.output.bakedWith = bakedWith;
    } catch (...) {
        prepared.imageFailure = currentExceptionText();
    }
    prepared.output.pixels = std::move(pixels);
    return prepared;
}

}  // namespace corvane
