// What one encode of each map writer holds at its peak, per pixel of the
// map, beyond the map it is handed: the figure MapWriter::encodeBytesPerPixel
// records and a bake's memory budget counts. Each writer encodes a grey map
// and the normal map of noise (the worst case for every compressor) at
// N × N, once to warm the allocator, then again with the process's peak
// resident size reset; the peak's rise over the resident size before it is
// the encode's. Run by hand: corvane_writer_memory [N] [THREADS]
// (default 4096, every CPU the process may use).

#include "codec/map_export.h"
#include "codec/writers/map_writer.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

namespace {

using namespace corvane;

// A line of /proc/self/status in bytes: VmRSS, VmHWM.
std::uint64_t statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string(key).size() + 1)) * 1024;
    }
    return 0;
}

void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

MapForExport noiseMap(MapKind kind, int side) {
    std::mt19937 random(7);
    const std::size_t pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<std::uint8_t> rgba(pixels * 4);
    std::vector<float> field(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        field[i] = static_cast<float>(random() % 65536) / 65535.0f;
        for (int c = 0; c < 3; ++c) rgba[4 * i + c] = static_cast<std::uint8_t>(random());
        rgba[4 * i + 3] = 255;
    }
    return {kind, Bytes(std::move(rgba)), Field(std::move(field)), side, side};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int side = argc > 1 ? std::atoi(argv[1]) : 4096;
    setPipelineThreadCount(argc > 2 ? std::atoi(argv[2]) : usableCpuCount());
    const double pixels = static_cast<double>(side) * side;
    std::printf("writer  map     threads  peak above the map (bytes per pixel)  recorded\n");
    for (const MapWriter& writer : allMapWriters()) {
        for (const MapKind kind : {MapKind::height, MapKind::normal}) {
            const MapForExport map = noiseMap(kind, side);
            ExportOptions options;
            options.fileFormat = std::string(mapFileFormatInfo(writer.format).name);
            const Provenance provenance{{QStringLiteral("noise.png"), 1, 0}, "{}", std::nullopt};
            encodeMap(map, options, provenance);  // warms the allocator and the library
            malloc_trim(0);
            const std::uint64_t before = statusBytes("VmRSS:");
            resetPeak();
            const QByteArray file = encodeMap(map, options, provenance);
            const std::uint64_t peak = statusBytes("VmHWM:");
            std::printf("%-7s %-7s %7d  %36.1f  %8d\n", std::string(mapFileFormatInfo(writer.format).name).c_str(),
                        kind == MapKind::normal ? "normal" : "grey", pipelineThreadCount(),
                        static_cast<double>(peak > before ? peak - before : 0) / pixels, writer.encodeBytesPerPixel);
        }
    }
    return 0;
}
