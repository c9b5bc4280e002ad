#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

/// Runs body(begin, end) over bands of [0, count), each at least `minGrain`
/// long (the last may be shorter), on the pipeline's small thread pool, and
/// returns when all are done. The calling thread works too. The first
/// exception a band throws is rethrown here after the others finish.
void parallelFor(std::size_t count, std::size_t minGrain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

/// Threads parallelFor uses, the caller included.
int pipelineThreadCount();

/// Sets that number: 1 runs everything on the caller, 0 means usableCpuCount().
void setPipelineThreadCount(int count);

/// Where usableCpuCount reads the process's limits. The defaults are the
/// running process's own files; tests point them at files of their own.
struct CpuSources {
    std::string selfCgroup = "/proc/self/cgroup";  ///< which control group the process is in
    std::string cgroupRoot = "/sys/fs/cgroup";     ///< where the cgroup v2 file system is mounted
};

/// The CPUs this process may run on: those of the calling thread's affinity
/// mask (sched_getaffinity; which taskset and container runtimes set), no more
/// than the CPU quota of its cgroup v2 group or of any group above it (cpu.max,
/// quota / period rounded up). Where the mask cannot be read, the hardware's
/// thread count. At least 1. std::thread::hardware_concurrency() alone would
/// count CPUs the process is not allowed to use.
int usableCpuCount(const CpuSources& sources = {});

/// The CPUs a cgroup v2 cpu.max text allows ("150000 100000" → 2, rounded
/// up); none for "max" (no quota) or text that is not of that form.
std::optional<int> cpuQuotaOf(std::string_view cpuMax);

}  // namespace corvane
