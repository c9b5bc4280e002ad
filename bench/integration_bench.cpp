// Times the height of a normal-map source: decoding its vectors, and
// integrating them with wrapping edges (Frankot–Chellappa) and free ones
// (the cosine Poisson solve), at 2048² and 4096², on all cores and on one.
// Run by hand (bench/run-integration); wall-clock medians.

#include "bench/bench_sources.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "spectral/normal_integration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace corvane::bench {
namespace {

// A normal map of the photo-like source, as this program bakes one.
const Bytes& normalMap(int size) {
    static std::map<int, Bytes> made;
    auto it = made.find(size);
    if (it == made.end()) {
        const std::vector<std::uint8_t>& photo = photoSource(size);
        it = made.emplace(size, bakeMap(MapKind::normal, photo, size, size, MapSettings::defaults(MapKind::normal)).rgba()).first;
    }
    return it->second;
}

void decode(benchmark::State& state, int size, bool allCores) {
    const Bytes& source = normalMap(size);
    setPipelineThreadCount(allCores ? 0 : 1);
    for (auto _ : state) benchmark::DoNotOptimize(decodeNormals(source.view(), size, size, SourceKind::normalGl).xyz.data());
}

void integrate(benchmark::State& state, int size, IntegrationEdges edges, bool allCores) {
    const SurfaceNormals normals = decodeNormals(normalMap(size).view(), size, size, SourceKind::normalGl);
    setPipelineThreadCount(allCores ? 0 : 1);
    for (auto _ : state) benchmark::DoNotOptimize(scaledHeight(heightsFromNormals(normals, edges)).height.data());
}

void registerAll() {
    for (int size : {2048, 4096}) {
        for (bool allCores : {true, false}) {
            const auto named = [&](const char* step) {
                char text[64];
                std::snprintf(text, sizeof text, "%s/%d/%s", step, size, allCores ? "all" : "one");
                return std::string(text);
            };
            benchmark::RegisterBenchmark(named("decode").c_str(), decode, size, allCores)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(named("wrap").c_str(), integrate, size, IntegrationEdges::wrap, allCores)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(named("free").c_str(), integrate, size, IntegrationEdges::free, allCores)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    corvane::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
