#pragma once

// The benchmark program replaces the global operator new and delete with a
// counting allocator, so that the pipeline's arrays (make_shared_for_overwrite
// goes through operator new) can be weighed while a bake runs.

#include <cstddef>

namespace corvane::bench {

/// Bytes handed out by operator new and not yet deleted, in malloc's usable sizes.
std::size_t liveBytes();

/// The most liveBytes() has been since the last resetPeakBytes().
std::size_t peakBytes();

/// Starts a new high-water mark from what is live now.
void resetPeakBytes();

/// True when the counting allocator really is the one in use: a known
/// allocation shows up in the counts exactly once.
bool countingAllocatorWorks();

}  // namespace corvane::bench
