#pragma once

#include "pipeline/bake_result.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/shared_array.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace corvane {

/// A value of the bake job message. The alternatives beyond the five the job
/// needs exist so that a wrongly typed entry can be expressed and refused.
using BakeJobValue = std::variant<bool, std::int64_t, double, std::string, MapKind, Bytes, MapSettings>;

/// The message sent to the background worker: "kind", "pixels", "w", "h", "settings".
using BakeJob = std::map<std::string, BakeJobValue, std::less<>>;

/// Raised by bakeTask for a missing or wrongly typed entry, before any computation.
class JobTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Builds the job. The pixels are shared, never written; the settings are copied.
BakeJob makeBakeJob(MapKind kind, Bytes pixels, int width, int height, const MapSettings& settings);

/// The worker's entry: checks the five entries in the order kind, pixels, w, h,
/// settings, then runs bakeMap. "w" and "h" must fit a 32-bit int.
BakeResult bakeTask(const BakeJob& job);

}  // namespace corvane
