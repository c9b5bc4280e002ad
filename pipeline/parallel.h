#pragma once

#include <cstddef>
#include <functional>

namespace corvane {

/// Runs body(begin, end) over bands of [0, count), each at least `minGrain`
/// long (the last may be shorter), on the pipeline's small thread pool, and
/// returns when all are done. The calling thread works too. The first
/// exception a band throws is rethrown here after the others finish.
void parallelFor(std::size_t count, std::size_t minGrain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

/// Threads parallelFor uses, the caller included.
int pipelineThreadCount();

/// Sets that number: 1 runs everything on the caller, 0 means all hardware threads.
void setPipelineThreadCount(int count);

}  // namespace corvane
