#pragma once

// What the figures were measured on, printed with them.

#include <string>
#include <vector>

namespace corvane::bench {

struct MachineInfo {
    unsigned hardwareThreads = 0;       ///< std::thread::hardware_concurrency()
    std::string cpuModel;               ///< "model name" of /proc/cpuinfo
    std::vector<std::string> variants;  ///< kernel variants this processor runs, widest first
    std::string loadAverage;            ///< 1, 5 and 15 minutes, at start: others may share the machine
    std::string mallocTunables;         ///< GLIBC_TUNABLES, if set: huge pages change the timings a lot
};

MachineInfo describeMachine();

}  // namespace corvane::bench
