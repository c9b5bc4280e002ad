#pragma once

// The measurements the benchmark program makes, and the names they run under.
// The summary finds each result again by building the same name.

#include "pipeline/map_kind.h"

#include <optional>
#include <string>

namespace corvane::bench {

enum class Engine {
    fast,    ///< the pipeline, on a chosen kernel variant and thread count
    scalar,  ///< the plain transcription, single-threaded by nature
    peak,    ///< the pipeline on all cores and the widest variant, weighing its allocations
};

struct BakeCase {
    Engine engine = Engine::fast;
    int size = 0;                  ///< the source is size × size
    std::optional<MapKind> kind;   ///< none: all six kinds in a row
    bool allCores = true;          ///< fast only: all hardware threads, else one
    int variant = 0;               ///< fast only: index into kernels::available
};

/// "fast/4096/ao/1-thread/avx512", "scalar/2048/all-six", "peak/4096/cavity".
std::string caseName(const BakeCase& c);

/// Counter names of the peak cases.
inline constexpr const char* kPeakOverBaseline = "peak_over_baseline_bytes";
inline constexpr const char* kSourceBytes = "source_bytes";

}  // namespace corvane::bench
