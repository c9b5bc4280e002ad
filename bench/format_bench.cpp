// The new file formats against PNG, side by side in one run so that the
// ratios hold on a shared machine (bench/run-formats):
// - decoding a 4096² source from OpenEXR (half and float, RGBA) and from a
//   grey 32-bit float TIFF, against PNG of the same pixels;
// - writing the six maps of a 4096² photo-like source as TGA, TIFF and
//   OpenEXR against PNG, one map after the other, each writer on all cores,
//   and the six side by side (one thread a map, as a batch of maps would).

#include "bench/bench_sources.h"
#include "bench/median_reporter.h"
#include "codec/writers/openexr_memory.h"
#include "codec/writers/openexr_writer.h"
#include "codec/image_decoder.h"
#include "codec/writers/png_writer.h"
#include "codec/writers/tga_writer.h"
#include "codec/writers/tiff_writer.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "tests/support/format_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <half.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corvane::bench {
namespace {

// Side in pixels of every source and map here. One RGBA image at this size takes 4096 × 4096 × 4
// bytes, which is 64 MiB.
constexpr int kSize = 4096;

// ---- decoding ---------------------------------------------------------------

struct Encoded {
    std::string name;
    QByteArray bytes;
};

// The benchmarks registered in main hold references to these elements, so the vector must not be
// refilled or grown between registration and the end of the runs.
std::vector<Encoded>& sources() {
    static std::vector<Encoded> instance;
    return instance;
}

// The pixels as an RGBA OpenEXR of half or float samples, ZIP-compressed.
template <class Sample>
QByteArray exrOf(const std::vector<std::uint8_t>& rgba, Imf::PixelType type) {
    std::vector<Sample> samples(rgba.size());
    // Bytes map linearly onto 0 to 1, with no colour-space conversion: 51 becomes 0.2 and 255
    // becomes 1.0.
    for (std::size_t i = 0; i < rgba.size(); ++i) samples[i] = Sample(static_cast<float>(rgba[i]) / 255.0f);
    Imf::Header header(kSize, kSize);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer buffer;
    const char* names[] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
        header.channels().insert(names[c], Imf::Channel(type));
        // All four slices read one interleaved buffer, each starting at its own channel. For half
        // samples the step is 4 × 2 = 8 bytes between pixels and 8 × 4096 = 32768 between rows.
        // The type must agree with Sample, since the strides come from Sample while the library
        // reads by type.
        buffer.insert(names[c], Imf::Slice(type, reinterpret_cast<char*>(samples.data() + c), 4 * sizeof(Sample), 4 * sizeof(Sample) * kSize));
    }
    OpenExrMemoryOutput out("bench");
    {
        // The inner scope closes the file before the bytes are taken: the OutputFile destructor
        // writes the final line offset table, so taking them earlier would give an incomplete
        // file.
        Imf::OutputFile file(out, header, usableCpuCount());
        file.setFrameBuffer(buffer);
        file.writePixels(kSize);
    }
    return out.take();
}

void makeSources() {
    std::vector<std::uint8_t> pixels = photoSource(kSize);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    std::vector<std::uint8_t> grey(pixels.size());
    std::vector<double> greyFloats(pixels.size() / 4);
    // Green alone stands for grey, so that the PNG and the TIFF carry the same picture. A green of
    // 128 is stored as 128 in three PNG channels and as 128 / 255, about 0.502, in the TIFF.
    for (std::size_t p = 0; p < greyFloats.size(); ++p) {
        const std::uint8_t g = pixels[4 * p + 1];
        greyFloats[p] = g / 255.0;
        grey[4 * p] = grey[4 * p + 1] = grey[4 * p + 2] = g;
        grey[4 * p + 3] = 255;
    }
    // The summary in main looks these names up as exact strings; after a rename on one side only,
    // the row would show a time of 0.
    sources() = {
        {"decode/png", encodePng(pixels, kSize, kSize)},
        {"decode/exr-half", exrOf<half>(pixels, Imf::HALF)},
        {"decode/exr-float", exrOf<float>(pixels, Imf::FLOAT)},
        {"decode/png-grey", encodePng(grey, kSize, kSize)},
        {"decode/tiff-grey-float", test::tiffFile({kSize, kSize, 1, 32, true}, greyFloats)},
    };
}

// Decodes from memory, so no disk access is timed. The image is destroyed inside the loop, which
// makes freeing its pixels part of each measurement.
void decode(benchmark::State& state, const Encoded& file) {
    for (auto _ : state) {
        const DecodedImage image = decodeImageBytes(file.bytes);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["file_mb"] = static_cast<double>(file.bytes.size()) / (1024.0 * 1024.0);
}

// ---- writing ----------------------------------------------------------------

struct Map {
    MapKind kind;
    Bytes rgba;
    // Used by the OpenEXR writer for every kind except normal; the other formats and the normal
    // map are written from the 8-bit pixels.
    Field field;
};

std::vector<Map>& maps() {
    static std::vector<Map> instance;
    return instance;
}

// Bakes each kind once with its default settings, ahead of the runs, so that the encode timings
// contain no baking. It appends, so a second call would double the set.
void bakeMaps() {
    const Bytes source(std::span<const std::uint8_t>(photoSource(kSize)));
    for (MapKind kind : kAllMapKinds) {
        const BakeResult result = bakeMap(kind, source.view(), kSize, kSize, MapSettings::defaults(kind));
        maps().push_back({kind, mapBytes(kind, result), result.field()});
    }
}

enum class Format { png, tga, tiff, exr };

QByteArray encode(const Map& map, Format format) {
    switch (format) {
        case Format::png: return encodePng(map.rgba.view(), kSize, kSize);
        case Format::tga: return encodeTga(map.rgba.view(), kSize, kSize);
        case Format::tiff: return encodeTiff(map.rgba.view(), kSize, kSize);
        case Format::exr:
            return map.kind == MapKind::normal ? encodeExrRgb(map.rgba.view(), kSize, kSize) : encodeExrGrey(map.field, kSize, kSize);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::map<std::string, double>& megabytes() {
    static std::map<std::string, double> instance;
    return instance;
}

// One map after the other, each writer on all the pipeline's threads; or
// the six at once, one thread each.
void encodeSix(benchmark::State& state, Format format, bool sideBySide, const std::string& key) {
    double bytes = 0;
    for (auto _ : state) {
        // Starting again on each pass makes the total that of one pass, not the sum over the
        // iterations.
        bytes = 0;
        if (sideBySide) {
            // Set before the writers start, so that each encoder stays on its own thread instead
            // of spreading over the pool as well.
            setPipelineThreadCount(1);
            std::vector<double> sizes(maps().size());
            std::vector<std::thread> writers;
            for (std::size_t k = 0; k < maps().size(); ++k) {
                // The index is captured by value because the loop goes on changing it. Each thread
                // writes only its own element of a vector that is already at full size, so no lock
                // is needed, and the sizes are added up only after the joins.
                writers.emplace_back([&, k] { sizes[k] = static_cast<double>(encode(maps()[k], format).size()); });
            }
            for (std::thread& writer : writers) writer.join();
            for (double s : sizes) bytes += s;
            // Zero lifts the limit of one thread again, so that later cases do not inherit it.
            setPipelineThreadCount(0);
        } else {
            for (const Map& map : maps()) bytes += static_cast<double>(encode(map, format).size());
        }
    }
    megabytes()[key] = bytes / (1024.0 * 1024.0);
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    using namespace corvane;
    using namespace corvane::bench;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Checked before the sources and maps are made, so a mistyped flag ends the run without that
    // long preparation.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    makeSources();
    bakeMaps();
    for (const Encoded& file : sources()) {
        // Wall-clock time is the measure, because the main thread's CPU time would leave out work
        // done on other threads.
        benchmark::RegisterBenchmark(file.name.c_str(), [&file](benchmark::State& state) { decode(state, file); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    }
    const std::pair<const char*, Format> formats[] = {
        {"png", Format::png}, {"tga", Format::tga}, {"tiff", Format::tiff}, {"exr", Format::exr}};
    for (const bool sideBySide : {false, true}) {
        for (const auto& [name, format] : formats) {
            const std::string key = std::string("encode-six/") + (sideBySide ? "side-by-side/" : "in-turn/") + name;
            // Each repetition is a single pass over the six maps, and the reporter keeps the
            // median of the three.
            benchmark::RegisterBenchmark(key.c_str(), encodeSix, format, sideBySide, key)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ms = reporter.ms();
    // A case left out by a filter has no entry and reads as 0 here, where a bare at() would throw.
    const auto time = [&](const std::string& name) { return ms.count(name) ? ms.at(name) : 0.0; };
    std::printf("\n4096², %d usable CPUs\n  %-28s %10s %8s\n", usableCpuCount(), "decode", "median ms", "vs PNG");
    for (const char* name : {"decode/png", "decode/exr-half", "decode/exr-float"}) {
        std::printf("  %-28s %10.1f %8.2f\n", name, time(name), time(name) / time("decode/png"));
    }
    // The grey TIFF is set against the PNG of the same grey pixels, not the colour one. With 300
    // ms against 200 ms the ratio is 1.50, so above 1 means slower than PNG.
    for (const char* name : {"decode/png-grey", "decode/tiff-grey-float"}) {
        std::printf("  %-28s %10.1f %8.2f\n", name, time(name), time(name) / time("decode/png-grey"));
    }
    std::printf("\n  %-28s %10s %8s %10s\n", "six maps", "median ms", "vs PNG", "MB");
    for (const char* way : {"in-turn/", "side-by-side/"}) {
        // Each way of running has its own PNG baseline, so the ratios compare formats, not
        // threading.
        const std::string png = std::string("encode-six/") + way + "png";
        for (const char* name : {"png", "tga", "tiff", "exr"}) {
            const std::string key = std::string("encode-six/") + way + name;
            std::printf("  %-28s %10.0f %8.2f %10.1f\n", key.c_str(), time(key), time(key) / time(png), megabytes()[key]);
        }
    }
    return 0;
}
