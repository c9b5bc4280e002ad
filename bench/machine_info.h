#pragma once

// What the figures were measured on, printed with them.

#include <string>
#include <vector>

namespace corvane::bench {

struct MachineInfo {
    unsigned hardwareThreads = 0;       ///< std::thread::hardware_concurrency()
    int usableCpus = 0;                 ///< the CPUs this process may use, as the pool sees them
    int poolThreads = 0;                ///< the threads the pipeline's pool runs, the caller included
    std::string cpuModel;               ///< "model name" of /proc/cpuinfo
    std::vector<std::string> variants;  ///< kernel variants this processor runs, widest first
    std::string loadAverage;            ///< 1, 5 and 15 minutes, at start: others may share the machine
    std::string mallocTunables;         ///< GLIBC_TUNABLES, if set: huge pages change the timings a lot
};

MachineInfo describeMachine();

/// One line to head a figure with: the threads the pipeline's pool runs and the
/// CPUs the process may use, as the pool sees them (after taskset or a quota),
/// the hardware's threads and the load average now, e.g. "pool: 5 threads on 5
/// usable CPUs (of 15 hardware threads); load 4.20 3.10 2.00".
std::string threadsAndLoad();

}  // namespace corvane::bench
