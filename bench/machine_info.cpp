/*
 * Collects the processor, thread, kernel and load details that are shown beside the timings. Both
 * entry points query the pool and the load average afresh on each call, so a result describes only
 * the moment it was made. Files under /proc that cannot be read yield "unknown" instead of an
 * error.
 */
#include "bench/machine_info.h"

#include "pipeline/kernels.h"
#include "pipeline/parallel.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace corvane::bench {

namespace {

std::string cpuModelName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // The first matching line settles the answer, as the file repeats it for each processor.
        if (line.rfind("model name", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) break;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        // A label with a blank value gives an empty string, not "unknown".
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "unknown";
}

std::string loadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(loadavg >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

}  // namespace

MachineInfo describeMachine() {
    MachineInfo info;
    info.hardwareThreads = std::thread::hardware_concurrency();
    info.usableCpus = usableCpus();
    info.poolThreads = pipelineThreadCount();
    info.cpuModel = cpuModelName();
    for (int i = 0; i < kernels::availableCount(); ++i) info.variants.emplace_back(kernels::available(i).name);
    info.loadAverage = loadAverage();
    // An unset variable comes back as null, which must not be assigned to a std::string; the field
    // then stays empty.
    if (const char* tunables = std::getenv("GLIBC_TUNABLES")) info.mallocTunables = tunables;
    return info;
}

std::string threadsAndLoad() {
    const int threads = pipelineThreadCount();
    return "pool: " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + " on " + std::to_string(usableCpus()) +
           " usable CPUs (of " + std::to_string(std::thread::hardware_concurrency()) + " hardware threads); load " + loadAverage();
}

}  // namespace corvane::bench
