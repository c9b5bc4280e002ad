// Times decoding a 4096² photo-like source from TGA (uncompressed and RLE)
// and PSD (raw and PackBits) against PNG of the same pixels, in one run so
// that the ratios hold on a shared machine. Run by hand (bench/run-decode);
// prints each format's median time and its ratio to PNG after the runs.

#include "bench/bench_sources.h"
#include "bench/median_reporter.h"
#include "codec/image_decoder.h"
#include "codec/png_encoder.h"
#include "tests/support/format_files.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace corvane::bench {
namespace {

constexpr int kSize = 4096;

struct Encoded {
    const char* name;
    const char* fileName;
    QByteArray bytes;
};

std::vector<Encoded>& files() {
    static std::vector<Encoded> instance;
    return instance;
}

void makeFiles() {
    // Opaque, as textures mostly are: premultiplying changes nothing, and every format holds the same pixels.
    std::vector<std::uint8_t> pixels = photoSource(kSize);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    files() = {
        {"png", "source.png", encodePng(pixels, kSize, kSize)},
        {"tga", "source.tga", test::tgaFile(pixels, kSize, kSize, {})},
        {"tga_rle", "source.tga", test::tgaFile(pixels, kSize, kSize, {.rle = true, .footer = true})},
        {"psd", "source.psd", test::psdFile(pixels, kSize, kSize)},
        {"psd_packbits", "source.psd", test::psdFile(pixels, kSize, kSize, true)},
    };
}

void decode(benchmark::State& state, const Encoded& file) {
    const QString name = QString::fromLatin1(file.fileName);
    for (auto _ : state) {
        const DecodedImage image = decodeImageBytes(file.bytes, MemoryBudget::ofSystem(), name);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["file_mb"] = static_cast<double>(file.bytes.size()) / (1024.0 * 1024.0);
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    using namespace corvane::bench;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makeFiles();
    for (const Encoded& file : files()) {
        benchmark::RegisterBenchmark((std::string("decode/") + file.name).c_str(),
                                     [&file](benchmark::State& state) { decode(state, file); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ms = reporter.ms();
    const auto png = ms.find("decode/png");
    if (png != ms.end()) {
        std::printf("\n%-22s %10s %8s\n", "4096² decode", "median ms", "vs PNG");
        for (const auto& [name, time] : ms) std::printf("%-22s %10.1f %8.2f\n", name.c_str(), time, time / png->second);
    }
    benchmark::Shutdown();
    return 0;
}
