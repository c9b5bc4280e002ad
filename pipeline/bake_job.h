#pragma once

#include "pipeline/bake_result.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/map_settings.h"
#include "pipeline/shared_array.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace corvane {

/// A value of the bake job message. The alternatives beyond the five the job
/// needs exist so that a wrongly typed entry can be expressed and refused.
using SurfaceHandle = std::shared_ptr<const NormalSurface>;
using BakeJobValue = std::variant<bool, std::int64_t, double, std::string, MapKind, Bytes, Words, MapSettings, SurfaceHandle>;

/// The message sent to the background worker: "kind", "pixels", "w", "h",
/// "settings", and "surface" for a source read as a normal map. "pixels" is
/// RGBA8 bytes, or RGBA16 words for a source with 16 bits per channel.
using BakeJob = std::map<std::string, BakeJobValue, std::less<>>;

/// Raised by bakeTask for a missing or wrongly typed entry, before any computation.
class JobTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// What a well-formed job asks for, read out of the message.
struct BakeRequest {
    MapKind kind = MapKind::ao;
    Bytes pixels;   ///< the RGBA8 source; none when the job carries 16-bit pixels
    Words pixels16; ///< the RGBA16 source of a 16-bit job; none otherwise
    int width = 0;
    int height = 0;
    MapSettings settings;
    SurfaceHandle surface;  ///< none for a picture

    /// The pixels as one value, for the bake.
    SourcePixels source() const { return {pixels, pixels16, width, height, surface}; }
};

/// Builds the job. The pixels are shared, never written; the settings are copied.
BakeJob makeBakeJob(MapKind kind, Bytes pixels, int width, int height, const MapSettings& settings);
BakeJob makeBakeJob(MapKind kind, Words pixels, int width, int height, const MapSettings& settings);
/// The job of a source: its 16-bit pixels when it has them, else its bytes.
BakeJob makeBakeJob(MapKind kind, const SourcePixels& source, const MapSettings& settings);

/// Checks the five entries in the order kind, pixels, w, h, settings and
/// returns them typed; raises JobTypeError for the first missing or wrongly
/// typed one. "w" and "h" must fit a 32-bit int.
BakeRequest readBakeJob(const BakeJob& job);

/// The worker's entry: reads the job, then runs bakeMap.
BakeResult bakeTask(const BakeJob& job);

}  // namespace corvane
