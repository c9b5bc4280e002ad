#pragma once

// The compact report: time tables, peak memory and the targets, read off at a glance.

#include "bench/machine_info.h"
#include "bench/results.h"

#include <ostream>

namespace corvane::bench {

/// Budget for all six kinds of a 4096² source on all cores.
inline constexpr double kAllSixBudgetMs = 500;
/// Speed-up of the pipeline over the scalar transcription on one thread.
inline constexpr double kMinSingleThreadSpeedup = 3;
/// Peak while baking one kind: the source plus at most this many fields.
inline constexpr double kMaxPeakFields = 5;

/// Prints what of the registered cases has run; cases filtered out show as "-".
void printSummary(std::ostream& out, const MachineInfo& machine, const Results& results);

}  // namespace corvane::bench
