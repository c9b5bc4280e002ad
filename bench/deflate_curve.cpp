// The compression curve of the map writer: bytes against processor and wall
// time for the six maps of a 4096² source, for every deflate the writer could
// use (zlib levels, ISA-L levels and level buffers, libdeflate levels), cut as
// the writer cuts a map (bands of whole filtered rows, each with the 32 KiB
// before it as its dictionary) or, for libdeflate, which takes no dictionary,
// in independent bands or as one stream per map. The rows are filtered once
// beforehand: the filter costs the same whatever deflates them. Run by hand
// (bench/run-deflate-curve); --source=FILE bakes the maps from an image file,
// --threads=N sizes the pool (default: the CPUs this process may use).

#include "bench/bench_sources.h"
#include "bench/machine_info.h"
#include "codec/image_decoder.h"
#include "codec/writers/png_row_filter.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {
namespace {

// Deflate matches reach back at most this far, so a longer dictionary would gain nothing.
constexpr std::size_t kWindow = 32 * 1024;

// One map's rows as PNG stores them: a filter byte, then the filtered samples.
struct FilteredMap {
    std::vector<std::uint8_t> stream;
    std::size_t recordSize = 0;
};

// Each row is filtered against the unfiltered row above it in rgba, never against another row's
// output. Rows therefore do not depend on one another and can be split over the pool, each writing
// only its own record.
FilteredMap filterMap(const std::vector<std::uint8_t>& rgba, int width, int height) {
    FilteredMap map;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // At width 4096 a record is 4 × 4096 + 1 = 16,385 bytes. The stream is a whole number of
    // records, which measure relies on when it cuts bands.
    map.recordSize = rowBytes + 1;
    map.stream.resize(map.recordSize * static_cast<std::size_t>(height));
    parallelFor(static_cast<std::size_t>(height), 16, [&](std::size_t first, std::size_t last) {
        for (std::size_t y = first; y < last; ++y) {
            // The first row has no row above and passes null instead.
            filterPngRow(rgba.data() + y * rowBytes, y ? rgba.data() + (y - 1) * rowBytes : nullptr, rowBytes, 4,
                         map.stream.data() + y * map.recordSize);
        }
    });
    return map;
}

// Compresses `size` bytes at `input`, with `dictionary` bytes before it as
// history (0: none), ending with a sync flush or, if `last`, the final block.
using BandCompressor = std::function<std::size_t(const std::uint8_t* input, std::size_t size, std::size_t dictionary, bool last)>;

// One zlib setting to measure. The defaults let a bare level such as {5} stand for that level with
// its own tuning and the default strategy.
struct ZlibParameters {
    int level;
    int strategy = Z_DEFAULT_STRATEGY;
    int tuning[4] = {};  ///< good, lazy, nice, chain; all 0: the level's own
};

// Compresses one band with a fresh zlib state and returns only the size; the output is dropped. No
// state is shared between calls, so many bands can run at once.
std::size_t zlibBand(const ZlibParameters& p, const std::uint8_t* input, std::size_t size, std::size_t dictionary, bool last) {
    z_stream s{};
    // Negative window bits ask for raw deflate with a 32 KiB window, so no zlib header or checksum
    // is counted in any band.
    if (deflateInit2(&s, p.level, Z_DEFLATED, -15, 8, p.strategy) != Z_OK) throw std::bad_alloc();
    // Chain length is the switch for all four values, so a tuning with chain 0 is ignored. It has
    // to follow the init call, which loads the level's own values.
    if (p.tuning[3]) deflateTune(&s, p.tuning[0], p.tuning[1], p.tuning[2], p.tuning[3]);
    // Set before any input, so the band's first bytes can already match earlier ones. The
    // dictionary must lie directly before input in the same buffer, which measure ensures by
    // capping it at the band's offset.
    if (dictionary) deflateSetDictionary(&s, input - dictionary, static_cast<uInt>(dictionary));
    // zlib's bound is promised for a single Z_FINISH call; a sync flush appends an empty stored
    // block, for which the 16 extra bytes leave room.
    std::vector<std::uint8_t> out(deflateBound(&s, size) + 16);
    s.next_in = const_cast<Bytef*>(input);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A sync flush ends on a byte boundary without marking the final block, so the next band's
    // output could follow directly. Only the map's last band closes the stream.
    deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    const std::size_t written = s.total_out;
    deflateEnd(&s);
    return written;
}

// Does the same job as zlibBand with ISA-L. The level buffer is the library's working memory, and
// its size is measured as a setting of its own. It is allocated per band, so that cost is part of
// the figures.
std::size_t isalBand(int level, std::size_t levelBuffer, const std::uint8_t* input, std::size_t size, std::size_t dictionary,
                     bool last) {
    std::vector<std::uint8_t> buffer(levelBuffer);
    isal_zstream s{};
    isal_deflate_init(&s);
    s.level = static_cast<std::uint32_t>(level);
    s.level_buf = buffer.data();
    s.level_buf_size = static_cast<std::uint32_t>(buffer.size());
    s.gzip_flag = IGZIP_DEFLATE;
    s.flush = SYNC_FLUSH;
    if (dictionary) isal_deflate_set_dict(&s, const_cast<std::uint8_t*>(input - dictionary), static_cast<std::uint32_t>(dictionary));
    // A 114,695-byte band gets 114,695 + 14,336 + 1,024 = 130,055 bytes of output space.
    std::vector<std::uint8_t> out(size + size / 8 + 1024);
    s.next_in = const_cast<std::uint8_t*>(input);
    s.avail_in = static_cast<std::uint32_t>(size);
    // The flush mode stays the same for every band; this flag alone makes the last one end with
    // the final block.
    s.end_of_stream = last ? 1 : 0;
    s.next_out = out.data();
    s.avail_out = static_cast<std::uint32_t>(out.size());
    if (isal_deflate(&s) != COMP_OK) throw std::runtime_error("isal_deflate failed");
    return s.total_out;
}

// Each call produces a complete stream with its own final block, which is why there is neither a
// dictionary nor a last flag. A compressor must not be used by two threads at once, so each band
// allocates its own.
std::size_t libdeflateBand(int level, const std::uint8_t* input, std::size_t size) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (!c) throw std::bad_alloc();
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(c, size));
    const std::size_t written = libdeflate_deflate_compress(c, input, size, out.data(), out.size());
    libdeflate_free_compressor(c);
    return written;
}

// One row of the result table: compressed bytes summed over all maps, and the time for one pass
// over them.
struct Point {
    std::string name;
    double bytes = 0;
    double cpuMs = 0;
    double wallMs = 0;
};

// Sums the time of all threads in the process: eight threads busy for 100 ms add about 800 ms.
// Only differences between two calls mean anything here.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Deflates every map in bands of about `bandBytes` (whole records), all bands
// of all maps on the pool at once; bandBytes 0 makes one band per map.
Point measure(const std::string& name, const std::vector<FilteredMap>& maps, std::size_t bandBytes, bool withDictionary,
              const BandCompressor& compress) {
    struct Band {
        std::size_t map, offset, size;
        bool last;
    };
    std::vector<Band> bands;
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const std::size_t total = maps[m].stream.size();
        // For 128 KiB and 16,385-byte records this gives 7 records, or 114,695 bytes, as 8 would
        // need 131,080. The minimum of one keeps step above zero when a single row exceeds the
        // band size; otherwise the loop below would not advance.
        const std::size_t records = bandBytes ? std::max<std::size_t>(1, bandBytes / maps[m].recordSize) : total / maps[m].recordSize;
        const std::size_t step = records * maps[m].recordSize;
        // With 4096 rows and 7 per band there are 586 bands, the last holding a single row. Each
        // map has exactly one band marked last.
        for (std::size_t at = 0; at < total; at += step) bands.push_back({m, at, std::min(step, total - at), at + step >= total});
    }
    // One slot per band, sized beforehand, lets the threads store results without a lock; they are
    // added up after the loop.
    std::vector<std::size_t> sizes(bands.size());
    // Both clocks start after the bands are listed, so only compression and its scheduling are
    // measured.
    const double cpuBefore = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    parallelFor(bands.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            const Band& band = bands[b];
            // A map's first band has offset 0 and gets no dictionary; a later one gets up to 32
            // KiB. These are uncompressed bytes that already exist, so no band waits for the one
            // before it.
            const std::size_t dictionary = withDictionary ? std::min(kWindow, band.offset) : 0;
            sizes[b] = compress(maps[band.map].stream.data() + band.offset, band.size, dictionary, band.last);
        }
    });
    Point p{name};
    p.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    p.cpuMs = processCpuMs() - cpuBefore;
    for (std::size_t s : sizes) p.bytes += static_cast<double>(s);
    return p;
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    using namespace corvane;
    using namespace corvane::bench;
    setUsableCpus(usableCpuCount());
    QCoreApplication app(argc, argv);
    const char* sourcePath = nullptr;
    int threads = 0;
    bool quick = false;  // without the slowest levels, which no default would take
    // Arguments that match none of these are ignored, and a repeated option takes its last value.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--source=", 9) == 0) sourcePath = argv[i] + 9;
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = std::atoi(argv[i] + 10);
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    }
    // Zero, the value without the option, selects the default; atoi also yields zero for text that
    // is not a number.
    setPipelineThreadCount(threads);

    int width = 4096, height = 4096;
    Bytes source;
    if (sourcePath) {
        const DecodedImage decoded = decodeImageFile(QString::fromLocal8Bit(sourcePath));
        width = decoded.width;
        height = decoded.height;
        source = decoded.rgba;
    } else {
        source = Bytes(std::span<const std::uint8_t>(photoSource(4096)));
    }
    // Baking and filtering happen once, before any timing, and every setting below compresses
    // these same streams.
    std::vector<FilteredMap> maps;
    for (MapKind kind : kAllMapKinds) {
        const Bytes bytes = mapBytes(kind, bakeMap(kind, source.view(), width, height, MapSettings::defaults(kind)));
        maps.push_back(filterMap(std::vector<std::uint8_t>(bytes.view().begin(), bytes.view().end()), width, height));
    }

    constexpr std::size_t kBand = 128 * 1024;
    std::vector<Point> points;
    // Prints each result as soon as it is known and flushes, so progress shows even when output
    // goes to a pipe; the copy kept in points feeds the final comparison.
    const auto add = [&](Point p) {
        std::printf("  %-40s %11.0f B %9.0f ms cpu %8.0f ms wall\n", p.name.c_str(), p.bytes, p.cpuMs, p.wallMs);
        std::fflush(stdout);
        points.push_back(std::move(p));
    };
    std::printf("Six maps of %d × %d (%s); %s\n", width, height, sourcePath ? sourcePath : "generated photo-like source",
                threadsAndLoad().c_str());
    const auto zlib = [&](const std::string& name, ZlibParameters p, std::size_t band) {
        add(measure(name, maps, band, true, [p](auto in, auto n, auto d, bool l) { return zlibBand(p, in, n, d, l); }));
    };
    // Must stay the first measurement, because the summary takes points.front() as its baseline.
    zlib("zlib 6 tuned 8/16/64/64 (today), 128 KiB", {6, Z_DEFAULT_STRATEGY, {8, 16, 64, 64}}, kBand);
    for (int level = 1; level <= (quick ? 7 : 9); ++level) zlib("zlib " + std::to_string(level) + ", 128 KiB", {level}, kBand);
    zlib("zlib 6 tuned 8/16/64/64, 1 MiB", {6, Z_DEFAULT_STRATEGY, {8, 16, 64, 64}}, 1024 * 1024);
    zlib("zlib 5, 1 MiB", {5}, 1024 * 1024);
    // Each set is in the order good, lazy, nice, chain. All have a non-zero chain, so zlibBand
    // applies them over level 6.
    for (const auto& t : {std::array{4, 8, 32, 8}, std::array{4, 8, 32, 16}, std::array{8, 16, 32, 16}, std::array{8, 16, 64, 32},
                          std::array{4, 16, 64, 16}, std::array{8, 32, 128, 16}, std::array{4, 4, 16, 4}, std::array{4, 8, 16, 8}}) {
        zlib("zlib tuned " + std::to_string(t[0]) + "/" + std::to_string(t[1]) + "/" + std::to_string(t[2]) + "/" +
                 std::to_string(t[3]) + ", 1 MiB",
             {6, Z_DEFAULT_STRATEGY, {t[0], t[1], t[2], t[3]}}, 1024 * 1024);
    }
    zlib("zlib 6 filtered, 1 MiB", {6, Z_FILTERED}, 1024 * 1024);
    zlib("zlib rle, 1 MiB", {6, Z_RLE}, 1024 * 1024);
    zlib("zlib huffman only, 1 MiB", {6, Z_HUFFMAN_ONLY}, 1024 * 1024);
    // Both tables are indexed by level - 1, so level 1 reads entry 0.
    const std::size_t isalDefault[] = {ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
    const std::size_t isalLarge[] = {ISAL_DEF_LVL1_EXTRA_LARGE, ISAL_DEF_LVL2_EXTRA_LARGE, ISAL_DEF_LVL3_EXTRA_LARGE};
    for (std::size_t band : {kBand, std::size_t{1024 * 1024}}) {
        const std::string bandName = band == kBand ? "128 KiB" : "1 MiB";
        for (int level = 1; level <= 3; ++level) {
            for (bool large : {false, true}) {
                const std::size_t buffer = (large ? isalLarge : isalDefault)[level - 1];
                add(measure("isa-l " + std::to_string(level) + (large ? " extra large" : "") + ", " + bandName, maps, band, true,
                            [level, buffer](auto in, auto n, auto d, bool l) { return isalBand(level, buffer, in, n, d, l); }));
            }
        }
    }
    for (int level = 1; level <= (quick ? 7 : 9); ++level) {
        // A band size of 0 makes one task per map, so no more threads than maps can be busy and
        // the largest task bounds the wall time.
        for (std::size_t band : {kBand, std::size_t{1024 * 1024}, std::size_t{0}}) {
            const std::string how = band == kBand ? "independent 128 KiB" : band ? "independent 1 MiB" : "one stream per map";
            add(measure("libdeflate " + std::to_string(level) + ", " + how, maps, band, false,
                        [level](auto in, auto n, auto, bool) { return libdeflateBand(level, in, n); }));
        }
    }
    const double today = points.front().bytes;  // the first point is today's balanced
    const double todayCpu = points.front().cpuMs;
    std::printf("\n  %-40s %9s %10s %9s\n", "against today's balanced", "bytes", "cpu", "wall ms");
    for (const Point& p : points) {
        // Against a baseline of 100 MB and 2000 ms, a point of 103 MB and 1000 ms shows +3.0 % and
        // 2.00×, so a higher cpu figure means less processor time. Results smaller than the
        // baseline get the mark too.
        std::printf("  %-40s %+8.1f %% %9.2f× %9.0f%s\n", p.name.c_str(), 100 * (p.bytes / today - 1), todayCpu / p.cpuMs, p.wallMs,
                    p.bytes <= today * 1.05 ? "  (within +5 %)" : "");
    }
    return 0;
}
