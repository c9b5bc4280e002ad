#pragma once

// Registers every bake measurement with Google Benchmark, in report order.

#include <array>

namespace corvane::bench {

inline constexpr std::array<int, 2> kTimedSizes{2048, 4096};
inline constexpr int kPeakSize = 4096;
inline constexpr int kHugeSize = 16384;

/// `huge` adds the one-off bakes of a kHugeSize² source (about a minute, ~5 GB).
void registerBakeBenchmarks(bool huge);

}  // namespace corvane::bench
