// Times writing the six maps of a 4096² photo-like source as PNG: our
// parallel writer on all cores and on two, against Qt's writer, in one run so
// that the ratios hold on a shared machine. Run by hand (bench/run-export);
// --source=FILE bakes the maps from an image file instead of the generated
// source. Prints a summary of times, file sizes and ratios after the runs.

#include "bench/bench_sources.h"
#include "bench/machine_info.h"
#include "bench/median_reporter.h"
#include "codec/image_decoder.h"
#include "codec/writers/png_writer.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace corvane::bench {
namespace {

constexpr int kSize = 4096;

struct Maps {
    int width = 0;
    int height = 0;
    // Filled in the order of kAllMapKinds; the per-kind table at the end relies on that order to
    // label its rows.
    std::vector<Bytes> bytes;  // in kind order
};

// Shared by the bake, the benchmark functions and the summary. bakeMaps has to fill it before the
// benchmarks run, as encodeSix only reads it.
Maps& maps() {
    static Maps instance;
    return instance;
}

// Bakes with default settings from the given file or the generated source. It appends to the list
// without clearing it, so it is meant to be called once per process.
void bakeMaps(const char* sourcePath) {
    Maps& m = maps();
    Bytes source;
    if (sourcePath) {
        const DecodedImage decoded = decodeImageFile(QString::fromLocal8Bit(sourcePath));
        m.width = decoded.width;
        m.height = decoded.height;
        source = decoded.rgba;
    } else {
        m.width = m.height = kSize;
        source = Bytes(std::span<const std::uint8_t>(photoSource(kSize)));
    }
    for (MapKind kind : kAllMapKinds) {
        m.bytes.push_back(mapBytes(kind, bakeMap(kind, source.view(), m.width, m.height, MapSettings::defaults(kind))));
    }
}

QByteArray encodeWithQt(const Bytes& rgba, int width, int height) {
    // The image wraps the caller's pixels without copying them, so rgba must outlive it. The
    // explicit row length tells Qt that rows are packed without padding.
    const QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return png;
}

enum class Writer { ours, oursFast, oursSmall, qt };

// Processor time of all the process's threads: on a machine shared with
// other work, this is the part of a figure that the other work cannot inflate
// much, and divided by the cores it bounds what an idle machine would take.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor time per export of all maps, keyed by benchmark name. A repeated case overwrites its
// entry, so the last repetition's figure stays.
std::map<std::string, double>& cpuMs() {
    static std::map<std::string, double> instance;
    return instance;
}

// Sizes of the last files each case wrote, per kind.
std::map<std::string, std::vector<double>>& sizes() {
    static std::map<std::string, std::vector<double>> instance;
    return instance;
}

// Anything but the fast and small writers maps to balanced. The Qt writer never gets here, since
// encodeSix asks for a compression only on its other branch.
PngCompression compressionOf(Writer writer) {
    return writer == Writer::oursFast ? PngCompression::fast : writer == Writer::oursSmall ? PngCompression::small : PngCompression::balanced;
}

// Encodes every baked map one after another in each iteration, so the reported time is for the
// whole set. Sizes and processor time go into the shared tables under key, where the summary in
// main picks them up by the same name.
void encodeSix(benchmark::State& state, Writer writer, int threads, const std::string& key) {
    // Set before the timed loop, so resizing is not measured; 0 stands for all usable cores.
    setPipelineThreadCount(threads);
    const Maps& m = maps();
    std::vector<double> bytes(m.bytes.size());
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        for (std::size_t k = 0; k < m.bytes.size(); ++k) {
            const QByteArray png =
                writer == Writer::qt ? encodeWithQt(m.bytes[k], m.width, m.height)
                                     : encodePng(m.bytes[k].view(), m.width, m.height,
                                                 WriteOptions{PixelLayout::rgba8, compressionOf(writer), {}});
            bytes[k] = static_cast<double>(png.size());
        }
    }
    sizes()[key] = bytes;
    // Dividing by the iteration count keeps the figure per export, should a case ever run more
    // than one iteration.
    cpuMs()[key] = (processCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    double total = 0;
    for (double b : bytes) total += b;
    state.counters["file_bytes"] = total;
    // Back to the default, so that a two-thread case does not limit whatever runs next.
    setPipelineThreadCount(0);
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    using namespace corvane;
    using namespace corvane::bench;
    setUsableCpus(usableCpuCount());  // "all cores" are the CPUs this process may use
    QCoreApplication app(argc, argv);
    const char* sourcePath = nullptr;
    // Starts at 1 to keep the program name. Arguments other than the source option are moved down
    // over the gaps: from program, --source=a, --benchmark_filter=b the filter ends up at index 1
    // and argc becomes 2. The check for unrecognized arguments below would otherwise reject the
    // source option.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--source=", 9) == 0) {
            sourcePath = argv[i] + 9;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // Comes after the argument check, so a mistyped option ends the program before the long bake,
    // and before the runs, so baking is in no figure.
    bakeMaps(sourcePath);
    const int cores = usableCpuCount();
    const std::string ours = "export/six-maps/parallel-writer/" + std::to_string(cores) + "-threads";
    const std::string ours2 = "export/six-maps/parallel-writer/2-threads";
    const std::string fast = "export/six-maps/parallel-writer-fast/" + std::to_string(cores) + "-threads";
    const std::string fast2 = "export/six-maps/parallel-writer-fast/2-threads";
    const std::string small = "export/six-maps/parallel-writer-small/" + std::to_string(cores) + "-threads";
    const std::string qt = "export/six-maps/qt-writer";
    // The number in each tuple is the thread count handed to encodeSix, with 0 for all cores; the
    // name spells out the real count instead.
    for (const auto& [name, writer, threads] :
         {std::tuple{ours, Writer::ours, 0}, std::tuple{ours2, Writer::ours, 2}, std::tuple{fast, Writer::oursFast, 0},
          std::tuple{fast2, Writer::oursFast, 2}, std::tuple{small, Writer::oursSmall, 0}, std::tuple{qt, Writer::qt, 1}}) {
        // The two slow cases run once and the others three times. A single run yields no
        // aggregates, so reporting aggregates only is switched on just for the repeated cases.
        benchmark::RegisterBenchmark(name.c_str(), encodeSix, writer, threads, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(writer == Writer::qt || writer == Writer::oursSmall ? 1 : 3)
            ->ReportAggregatesOnly(writer != Writer::qt && writer != Writer::oursSmall);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Maps& m = maps();
    std::printf("\nSix maps of %d × %d (%s); %s\n", m.width, m.height, sourcePath ? sourcePath : "generated photo-like source",
                threadsAndLoad().c_str());
    const auto& ms = reporter.ms();
    // A case the filter left out has no figures: it gets no row, no ratio and no verdict.
    const auto ran = [&](const std::string& name) { return ms.count(name) > 0 && cpuMs().count(name) > 0; };
    // These lookups throw for a name without figures, so callers check ran first.
    const auto time = [&](const std::string& name) { return ms.at(name); };
    const auto cpu = [&](const std::string& name) { return cpuMs().at(name); };
    const auto total = [&](const std::string& name) {
        double sum = 0;
        for (double b : sizes()[name]) sum += b;
        return sum;
    };
    std::printf("  %-28s %9s %12s %12s %12s\n", "", "wall ms", "Qt's / this", "cpu ms", "bytes");
    for (const auto& [name, label] : {std::pair{ours, "parallel writer, all threads"}, std::pair{ours2, "parallel writer, 2 threads"},
                                      std::pair{fast, "fast (ISA-L), all threads"}, std::pair{fast2, "fast (ISA-L), 2 threads"},
                                      std::pair{small, "small (zlib 9), all threads"},
                                      std::pair{qt, "Qt's writer, one thread"}}) {
        if (!ran(name)) continue;
        // Cuts the number to four characters without rounding: 3.456789 becomes 3.45× and 15.02
        // becomes 15.0×. Qt's own row stays blank, as does the column when Qt's case did not run.
        const std::string ratio = ran(qt) && name != qt ? std::to_string(time(qt) / time(name)).substr(0, 4) + "×" : "";
        std::printf("  %-28s %9.0f %12s %12.0f %12.0f\n", label, time(name), ratio.c_str(), cpu(name), total(name));
    }
    if (ran(ours) && ran(fast)) {
        // With 4000 ms for balanced and 1000 ms for fast this prints 4.00× less; 110 MB against
        // 100 MB prints +10.0 %.
        std::printf("  fast against balanced, in this run: processor time %.2f× less (%.0f / %.0f ms), bytes %+.1f %% (%.1f / %.1f MB)\n",
                    cpu(ours) / cpu(fast), cpu(ours), cpu(fast), 100 * (total(fast) / total(ours) - 1), total(fast) / 1e6,
                    total(ours) / 1e6);
    }
    if (ran(ours) && ran(small)) {
        std::printf("  small against balanced: processor time %.2f× more, bytes %+.1f %%\n", cpu(small) / cpu(ours),
                    100 * (total(small) / total(ours) - 1));
    }
    if (ran(ours)) {
        // Assumes the work divides perfectly: 2400 ms of processor time on 8 cores gives 300 ms.
        // The target below is judged by measured wall time instead.
        std::printf("  processor time / %d cores, what idle cores would take at best: %.0f ms\n", cores, cpu(ours) / cores);
        std::printf("  target: all six within 500 ms on all cores: %.0f ms, %s\n", time(ours), time(ours) <= 500 ? "met" : "MISSED");
    } else {
        std::printf("  target: all six within 500 ms on all cores: not measured in this run\n");
    }
    if (ran(ours) && ran(qt)) {
        std::printf("\n  %-10s %12s %12s %7s\n", "kind", "ours (B)", "Qt's (B)", "ratio");
        const auto& a = sizes()[ours];
        const auto& b = sizes()[qt];
        // Entry k in both lists belongs to the same kind. A ratio below 1 means the parallel
        // writer's file is the smaller one.
        for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
            std::printf("  %-10s %12.0f %12.0f %7.3f\n", std::string(name(kAllMapKinds[k])).c_str(), a[k], b[k], a[k] / b[k]);
        }
    }
    return 0;
}
