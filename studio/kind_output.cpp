#include "studio/kind_output.h"

#include "pipeline/map_pipeline.h"
#include "studio/background.h"

namespace corvane {

PreparedOutput prepareOutput(MapKind kind, BakeResult result, const MapSettings& bakedWith) {
    PreparedOutput prepared;
    MapPixels pixels{mapBytes(kind, result), result.width(), result.height()};
    try {
        prepared.output.image = imageFromRgba(pixels.rgba, pixels.width, pixels.height);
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

bool exportNeedsField(MapKind kind, const ExportOptions& options) {
    return options.depth16 && (kind == MapKind::height || kind == MapKind::bump);
}

Field fieldForExport(MapKind kind, const DisplayImage& source, const MapSettings& bakedWith) {
    const BakeResult result = source.rgba16 ? bakeMap(kind, source.rgba16.view(), source.width(), source.height(), bakedWith)
                                            : bakeMap(kind, source.rgba.view(), source.width(), source.height(), bakedWith);
    return result.field();
}

}  // namespace corvane
