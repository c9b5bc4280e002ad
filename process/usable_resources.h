#pragma once

// What this process may use of the machine: its CPUs and its memory, as the
// affinity mask, the control groups (v2, and v1 for memory), the machine's
// free memory and the address-space limit allow. The one reader of those
// system files; the pipeline is told the CPU count (setUsableCpus) and
// reads none of them itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// Where the limits are read. The defaults are the running process's own
/// files; tests point them at files of their own.
struct ProcessSources {
    std::string selfCgroup = "/proc/self/cgroup";  ///< which control groups the process is in
    std::string cgroupRoot = "/sys/fs/cgroup";     ///< where the control group file systems are mounted
    std::string meminfo = "/proc/meminfo";
    std::string selfStatus = "/proc/self/status";  ///< the process's address space in use (VmSize)
    bool useAddressSpaceLimit = true;              ///< consult RLIMIT_AS
};

/// A controller's hierarchy: the cgroup v2 one (the unified tree) or a v1 memory tree.
enum class CgroupTree { unified, memoryV1 };

/// The folders of the process's own control group and of every group above it
/// up to the mount's root, in that order, in each hierarchy of `tree` the
/// process is in. A container sees its own group as the root: groups that do
/// not exist under the mount are passed over. The unified tree is mounted at
/// the root, or beside v1 trees under "unified".
std::vector<std::filesystem::path> controlGroupFolders(const ProcessSources& sources, CgroupTree tree);

/// The CPUs this process may run on: those of the calling thread's affinity
/// mask (sched_getaffinity; which taskset and container runtimes set), no more
/// than the CPU quota of its cgroup v2 group or of any group above it (cpu.max,
/// quota / period rounded up). Where the mask cannot be read, the hardware's
/// thread count. At least 1. std::thread::hardware_concurrency() alone would
/// count CPUs the process is not allowed to use.
int usableCpuCount(const ProcessSources& sources = {});

/// The CPUs a cgroup v2 cpu.max text allows ("150000 100000" → 2, rounded
/// up); none for "max" (no quota) or text that is not of that form.
std::optional<int> cpuQuotaOf(std::string_view cpuMax);

/// The smallest of what the machine, the process's control group and its
/// address-space limit leave free:
/// - MemAvailable from /proc/meminfo (where that is absent, the free pages
///   sysconf reports);
/// - for the control group and each group above it that sets a limit, the
///   limit less what the group uses: memory.max − memory.current (cgroup v2)
///   or memory.limit_in_bytes − memory.usage_in_bytes (cgroup v1);
/// - RLIMIT_AS less the address space the process already holds.
/// The largest value when nothing can be found, so that an unknown system
/// refuses nothing.
std::uint64_t availableMemoryBytes(const ProcessSources& sources = {});

}  // namespace corvane
