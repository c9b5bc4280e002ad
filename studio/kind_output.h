#pragma once

#include "pipeline/bake_result.h"
#include "pipeline/export_maps.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "studio/source_image.h"

#include <QString>

#include <optional>

namespace corvane {

/// The map bytes of one kind, with the size of the bake that produced them.
/// A grey map (every kind but the normal map) is kept at one byte per pixel:
/// its RGBA8 form is that byte three times and alpha 255, so nothing is lost,
/// and at 8192² the five grey maps take 340 MB instead of 1.3 GB.
struct MapPixels {
    Bytes bytes;  ///< grey: width × height bytes; otherwise RGBA8, 4 per pixel
    int width = 0;
    int height = 0;
    bool grey = false;

    /// The RGBA8 bytes export writes: `bytes` itself, or for a grey map a new
    /// array widened from it (a pass over every pixel: not on the interface thread).
    Bytes rgba() const;
};

/// What the studio keeps for one kind: its last result, the map bytes export
/// writes, the image the views show, and the settings the result was baked
/// with. All come from one bake, except after a failure to make the image:
/// then `pixels` already holds that bake's bytes beside the previous result
/// and image. The result keeps its size and, for the normal map, its bytes,
/// but not its float field: at 8192² the six fields would take 1.6 GB that
/// the 8-bit display never reads, so the one export that needs a field (16-bit
/// height and bump) bakes it again.
struct KindOutput {
    std::optional<BakeResult> result;
    std::optional<MapPixels> pixels;
    std::optional<DisplayImage> image;
    MapSettings bakedWith;
};

/// A bake's outcome made ready for the interface thread: the complete record,
/// or, when the image could not be made, the new bytes and the reason.
struct PreparedOutput {
    KindOutput output;
    std::optional<QString> imageFailure;
};

/// Turns a result into map bytes and their image (the step after the bake,
/// on the bake's thread). A failure to make the bytes is raised; a failure to
/// make the image is reported in the answer, with the bytes.
PreparedOutput prepareOutput(MapKind kind, BakeResult result, const MapSettings& bakedWith);


/// The float field of `kind` baked from `source` with `bakedWith`: the same
/// values the bake that made the kept map had, as bakes are exact.
Field fieldForExport(MapKind kind, const DisplayImage& source, const MapSettings& bakedWith);

}  // namespace corvane
