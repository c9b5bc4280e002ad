// Times the bake engine and weighs its allocations. Run by hand (bench/run);
// Google Benchmark's own flags apply, e.g. --benchmark_filter=fast/2048, and
// --huge adds the bakes of a 16384 × 16384 source.

#include "bench/bake_benchmarks.h"
#include "bench/counting_allocator.h"
#include "bench/machine_info.h"
#include "bench/summary_reporter.h"

#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

// Removes `flag` from the arguments, so that Google Benchmark does not see it.
bool takeFlag(int& argc, char** argv, const char* flag) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane::bench;
    corvane::setUsableCpus(corvane::usableCpuCount());  // "all cores" are the CPUs this process may use
    const bool huge = takeFlag(argc, argv, "--huge");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    // Every peak figure rests on this; a build that lost the replacement must not report them.
    if (!countingAllocatorWorks()) {
        std::fprintf(stderr, "the counting operator new is not in use; peak figures would be wrong\n");
        return 1;
    }

    const MachineInfo machine = describeMachine();
    benchmark::AddCustomContext("cpu_model", machine.cpuModel);
    benchmark::AddCustomContext("hardware_threads", std::to_string(machine.hardwareThreads));
    benchmark::AddCustomContext("usable_cpus", std::to_string(machine.usableCpus));
    benchmark::AddCustomContext("pool_threads", std::to_string(machine.poolThreads));
    std::string variants;
    for (const auto& v : machine.variants) variants += (variants.empty() ? "" : ",") + v;
    benchmark::AddCustomContext("kernel_variants", variants);

    registerBakeBenchmarks(huge);
    SummaryReporter reporter(machine);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allRunsSucceeded() ? 0 : 1;
}
