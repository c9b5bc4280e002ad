#include "bench/bake_benchmarks.h"

#include "bench/bake_cases.h"
#include "bench/bench_sources.h"
#include "bench/counting_allocator.h"
#include "pipeline/kernels.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "tests/reference/reference_pipeline.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace corvane::bench {

namespace {

void bakeFast(const BakeCase& c, const std::vector<std::uint8_t>& source) {
    const auto bakeOne = [&](MapKind kind) {
        const BakeResult result = bakeMap(kind, source, c.size, c.size, MapSettings::defaults(kind));
        benchmark::DoNotOptimize(result.field().data());
    };
    if (c.kind) {
        bakeOne(*c.kind);
    } else {
        for (MapKind kind : kAllMapKinds) bakeOne(kind);
    }
}

void runFast(benchmark::State& state, BakeCase c) {
    const auto& source = photoSource(c.size);
    kernels::selectVariant(c.variant);
    setPipelineThreadCount(c.allCores ? 0 : 1);
    for (auto _ : state) bakeFast(c, source);
}

void runScalar(benchmark::State& state, BakeCase c) {
    const auto& source = photoSource(c.size);
    for (auto _ : state) {
        const reference::Result result = reference::bakeMap(*c.kind, source, c.size, c.size, MapSettings::defaults(*c.kind));
        benchmark::DoNotOptimize(result.field.data());
    }
}

// The source is allocated before the mark is reset, so the growth over the
// baseline is what the bake itself holds at its worst, its result included.
void runPeak(benchmark::State& state, BakeCase c) {
    const auto& source = photoSource(c.size);
    kernels::selectVariant(0);
    setPipelineThreadCount(0);
    const MapSettings settings = MapSettings::defaults(*c.kind);
    std::optional<BakeResult> kept;  // released after the loop, so freeing it is not timed
    std::size_t growth = 0;
    for (auto _ : state) {
        const std::size_t baseline = liveBytes();
        resetPeakBytes();
        kept.emplace(bakeMap(*c.kind, source, c.size, c.size, settings));
        growth = peakBytes() - baseline;
    }
    state.counters[kPeakOverBaseline] = static_cast<double>(growth);
    state.counters[kSourceBytes] = static_cast<double>(source.size());
}

void add(const BakeCase& c, void (*run)(benchmark::State&, BakeCase)) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(caseName(c).c_str(), run, c);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    // The slow and the one-off measurements run once: each takes long enough to time alone.
    // The fast ones take the median of three, as the machine may be shared.
    if (c.engine == Engine::fast) {
        b->Repetitions(3);
    } else {
        b->Iterations(1);
    }
}

std::vector<std::optional<MapKind>> kindsAndAll() {
    std::vector<std::optional<MapKind>> list(kAllMapKinds.begin(), kAllMapKinds.end());
    list.push_back(std::nullopt);
    return list;
}

}  // namespace

void registerBakeBenchmarks(bool huge) {
    for (int size : kTimedSizes) {
        for (bool allCores : {false, true}) {
            for (const auto& kind : kindsAndAll()) add({Engine::fast, size, kind, allCores, 0}, runFast);
        }
        for (int v = 1; v < kernels::availableCount(); ++v) add({Engine::fast, size, std::nullopt, true, v}, runFast);
    }
    for (int size : kTimedSizes) {
        for (MapKind kind : kAllMapKinds) add({Engine::scalar, size, kind}, runScalar);
    }
    for (MapKind kind : kAllMapKinds) add({Engine::peak, kPeakSize, kind}, runPeak);
    if (huge) {
        for (MapKind kind : kAllMapKinds) add({Engine::peak, kHugeSize, kind}, runPeak);
    }
}

}  // namespace corvane::bench
