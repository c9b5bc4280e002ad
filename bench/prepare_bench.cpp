// Times the steps on the source before a bake at 2048² and 4096², on every
// CPU the process may use and on one, in one run so the ratios hold on a
// shared machine: made tileable from scratch (the periodic part and the
// cut), with the periodic part kept (a change of the blend width), de-lit,
// and both. Checks that both thread counts give the same bytes. Run by hand
// (bench/run-prepare [SIZE...]); prints the median of five runs of each.

#include "pipeline/parallel.h"
#include "prepare/prepare_source.h"
#include "process/usable_resources.h"
#include "tests/support/tiling_fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace corvane;

double medianSeconds(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

struct Case {
    const char* name;
    SourceSettings settings;
    bool cached;
};

}  // namespace

int main(int argc, char** argv) {
    const int cpus = usableCpuCount();
    setUsableCpus(cpus);
    std::printf("CPUs usable: %d\n", cpus);
    const Case cases[] = {
        {"make tileable", {true, 0.15, 0}, false},
        {"  width change (periodic part kept)", {true, 0.25, 0}, true},
        {"de-light 0.5", {false, 0.15, 0.5}, false},
        {"both", {true, 0.15, 0.5}, false},
    };
    // The sizes to time, as arguments; 2048 and 4096 without any.
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {2048, 4096};
    for (const int size : sizes) {
        const SourcePixels photo = test::offGridPhoto(size, size, size * 3 / 2 + 7, size * 4 / 3 + 5, size / 5, size / 7, 3);
        std::printf("\n%d × %d\n%-40s %10s %10s %8s\n", size, size, "step", "all CPUs", "1 thread", "ratio");
        for (const Case& c : cases) {
            double seconds[2] = {0, 0};
            Bytes bytes[2];
            for (int t = 0; t < 2; ++t) {
                setPipelineThreadCount(t == 0 ? 0 : 1);
                PreparationCache cache;
                if (c.cached) prepareSource(photo, {true, 0.15, 0}, &cache);
                seconds[t] = medianSeconds([&] { bytes[t] = prepareSource(photo, c.settings, c.cached ? &cache : nullptr).pixels.rgba; });
            }
            std::printf("%-40s %9.3f s %9.3f s %7.1f×%s\n", c.name, seconds[0], seconds[1], seconds[1] / seconds[0],
                        bytes[0] == bytes[1] ? "" : "  DIFFERENT BYTES");
        }
        const PreparedSource made = prepareSource(photo, {true, 0.15, 0});
        std::printf("seam score %s\n", seamText(*made.seam).c_str());
    }
    setPipelineThreadCount(0);
    return 0;
}
