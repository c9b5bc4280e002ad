// Reference-quality occlusion beside the specified search, side by side in
// one run: the ao bake of photo-like sources at 2048², 4096² and 8192² on
// every CPU the process may use (the median of three bakes each, 8192² once),
// and the ratio of the two. Says the CPUs and the load it ran under.
//
//   build/bench/corvane_occlusion_quality_bench [LARGEST_SIZE]
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"
#include "tests/support/random_inputs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace corvane;

double secondsOf(MapKind kind, const SourcePixels& source, const MapSettings& settings) {
    const auto began = std::chrono::steady_clock::now();
    const BakeResult result = bakeMap(kind, source, settings);
    (void)result;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 8192;
    setUsableCpus(usableCpuCount());
    std::printf("CPUs the process may use: %d; load average before: %s\n", usableCpus(), loadAverage().c_str());
    std::printf("%8s %14s %18s %7s\n", "size", "specified (s)", "reference (s)", "ratio");
    for (int size = 2048; size <= largest; size *= 2) {
        const auto bytes = fixtures::photoLikeImage(size, size, 31);
        const SourcePixels source{Bytes(bytes), {}, size, size};
        MapSettings specified = MapSettings::defaults(MapKind::ao);
        MapSettings reference = specified;
        reference.referenceQuality = true;
        const int repeats = size >= 8192 ? 1 : 3;
        std::vector<double> a;
        std::vector<double> b;
        // Interleaved, so that a change of load falls on both alike.
        for (int r = 0; r < repeats; ++r) {
            a.push_back(secondsOf(MapKind::ao, source, specified));
            b.push_back(secondsOf(MapKind::ao, source, reference));
        }
        std::printf("%7d² %14.3f %18.3f %6.1f×\n", size, median(a), median(b), median(b) / median(a));
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
