#include "cli/peak_memory.h"

#include <fstream>
#include <string>

namespace corvane::cli {

std::uint64_t PeakMemory::take() const {
    if (!measured_) return 0;
    std::uint64_t kib = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            kib = std::stoull(line.substr(6));
            break;
        }
    }
    // Writing 5 to clear_refs sets the peak back to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    return kib * 1024;
}

}  // namespace corvane::cli
