// Times decoding a 4096² photo-like source from TGA (uncompressed and RLE)
// and PSD (raw and PackBits) against PNG of the same pixels, and PNG (8 and
// 16 bits) read straight into the bake's buffers against Qt's reader with
// the premultiply conversions after it, in one run so that the ratios hold
// on a shared machine. Run by hand (bench/run-decode);
// prints each format's median time and its ratio to PNG after the runs.

#include "bench/bench_sources.h"
#include "bench/median_reporter.h"
#include "codec/formats/image_format.h"
#include "codec/formats/qt_reader.h"
#include "codec/image_decoder.h"
#include "codec/premultiply.h"
#include "codec/writers/png_writer.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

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
        {"png16", "source.png",
         test::encodeWithQt(QImage(pixels.data(), kSize, kSize, kSize * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGBX64))},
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

// What PNG decoding was before it read straight into the bake's buffers:
// Qt's reader, then the premultiplied RGBA8 copy, then the RGBA16 one.
void decodeThroughQt(benchmark::State& state, const Encoded& file) {
    const EncodedImage encoded{file.bytes, QString::fromLatin1(file.fileName)};
    const ImageFormat& format = *findImageFormat(encoded);
    for (auto _ : state) {
        const ImageHeader header = format.readHeader(encoded);
        const QImage frame = qtImageDecode(encoded, header, std::uint64_t{1} << 32);
        const Bytes rgba = premultipliedRgba8(frame);
        const Words rgba16 = hasSixteenBitChannels(frame.format()) ? premultipliedRgba16(frame) : Words();
        benchmark::DoNotOptimize(rgba.data());
        benchmark::DoNotOptimize(rgba16.data());
    }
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
    for (const Encoded& file : files()) {
        if (std::string(file.name).rfind("png", 0) != 0) continue;
        benchmark::RegisterBenchmark((std::string("decode/") + file.name + "_through_qt").c_str(),
                                     [&file](benchmark::State& state) { decodeThroughQt(state, file); })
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
