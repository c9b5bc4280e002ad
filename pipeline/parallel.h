#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane {

/// A thread the system would not start (a task limit, EAGAIN). It is the
/// machine's state, not the input's fault: what() reads "cannot start N
/// threads: REASON", N the threads asked for at that moment.
class ThreadStartError : public std::runtime_error {
public:
    ThreadStartError(int threads, const std::system_error& cause);
};

/// The most threads one stage may use: the usable CPUs times this. More than
/// the CPUs helps only while some threads wait for the disk; thousands only
/// cost memory and start-up time.
inline constexpr int kThreadsPerCpuCap = 4;

/// `asked` threads (0: all usable CPUs), at most kThreadsPerCpuCap × usableCpuCount().
int cappedThreadCount(int asked);

/// Runs body(begin, end) over bands of [0, count), each at least `minGrain`
/// long (the last may be shorter), on the pipeline's small thread pool, and
/// returns when all are done. The calling thread works too. The first
/// exception a band throws is rethrown here after the others finish. Workers
/// start when first needed, never more than there are bands; when one cannot
/// start, those already started are kept and ThreadStartError is raised
/// before any band runs.
void parallelFor(std::size_t count, std::size_t minGrain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

/// Threads parallelFor uses, the caller included.
int pipelineThreadCount();

/// Sets that number: 1 runs everything on the caller, 0 means usableCpuCount();
/// larger numbers are capped as cappedThreadCount() does.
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
