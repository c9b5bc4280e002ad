#include "codec/writers/band_deflate.h"

#include "pipeline/parallel.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace corvane {

namespace {

// Deflate's window: a band sees this much of the stream before it, so a cut
// costs almost nothing in compression.
constexpr std::size_t kWindowBytes = 32 * 1024;
// Uncompressed bytes per band: a sixty-fourth of the stream, between 128 KiB
// and 1 MiB. Large against the window, so that few of a band's rows are
// filtered a second time for the dictionary of the band after (at 4096² two
// rows in 66, where bands of 128 KiB re-filtered two in nine), and the sync
// flushes cost little; small enough that a 1024² map still makes 32 bands
// for the cores to share.
constexpr std::size_t kMinBandBytes = 128 * 1024;
constexpr std::size_t kMaxBandBytes = 1024 * 1024;

std::size_t bandBytesFor(std::size_t streamBytes) { return std::clamp(streamBytes / 64, kMinBandBytes, kMaxBandBytes); }

struct BandDeflater {
    z_stream stream{};

    BandDeflater(int level, const std::optional<DeflateTuning>& tune) {
        // Raw deflate (negative window bits): the zlib header and trailer are
        // written once for the whole stream.
        if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
        if (tune) deflateTune(&stream, tune->goodLength, tune->maxLazy, tune->niceLength, tune->maxChain);
    }
    ~BandDeflater() { deflateEnd(&stream); }
    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;

    void setDictionary(const std::uint8_t* bytes, std::size_t size) {
        if (size > 0 && deflateSetDictionary(&stream, bytes, static_cast<uInt>(size)) != Z_OK) throw std::bad_alloc();
    }

    // Deflates the band and ends it on a byte boundary: with a sync flush, or
    // for the last band with the stream's final block.
    std::vector<std::uint8_t> compress(const std::uint8_t* input, std::size_t size, bool last) {
        if (size > std::numeric_limits<uInt>::max()) throw std::length_error("deflate band too large");
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = static_cast<uInt>(size);
        std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)) + 16);
        for (;;) {
            const std::size_t written = stream.total_out;
            stream.next_out = out.data() + written;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - written, std::numeric_limits<uInt>::max()));
            const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
            // A flush is complete once deflate leaves output space unused.
            if (last ? status == Z_STREAM_END : stream.avail_out > 0) break;
            out.resize(out.size() * 2);
        }
        out.resize(stream.total_out);
        return out;
    }
};

// The same with ISA-L's igzip, which keeps its history across calls as zlib does.
class IsalBandDeflater {
public:
    explicit IsalBandDeflater(int level) : levelBuffer_(levelBufferSize(level)) {
        isal_deflate_init(&stream_);
        stream_.level = static_cast<std::uint32_t>(level);
        stream_.level_buf = levelBuffer_.empty() ? nullptr : levelBuffer_.data();
        stream_.level_buf_size = static_cast<std::uint32_t>(levelBuffer_.size());
        stream_.gzip_flag = IGZIP_DEFLATE;
        stream_.flush = SYNC_FLUSH;
    }

    void setDictionary(const std::uint8_t* bytes, std::size_t size) {
        if (size > 0 && isal_deflate_set_dict(&stream_, const_cast<std::uint8_t*>(bytes), static_cast<std::uint32_t>(size)) != COMP_OK) {
            throw std::runtime_error("deflate dictionary refused");
        }
    }

    std::vector<std::uint8_t> compress(const std::uint8_t* input, std::size_t size, bool last) {
        if (size > std::numeric_limits<std::uint32_t>::max() / 2) throw std::length_error("deflate band too large");
        stream_.next_in = const_cast<std::uint8_t*>(input);
        stream_.avail_in = static_cast<std::uint32_t>(size);
        stream_.end_of_stream = last ? 1 : 0;
        // Stored blocks are the worst case: 5 bytes per 64 KiB and the flush's few.
        std::vector<std::uint8_t> out(size + size / 16 + 1024);
        for (;;) {
            const std::size_t written = stream_.total_out;
            stream_.next_out = out.data() + written;
            stream_.avail_out = static_cast<std::uint32_t>(out.size() - written);
            const int status = isal_deflate(&stream_);
            if (status != COMP_OK) throw std::runtime_error("deflate failed");
            const bool done = stream_.avail_in == 0 && (last ? stream_.internal_state.state == ZSTATE_END
                                                             : stream_.internal_state.state == ZSTATE_NEW_HDR);
            if (done && stream_.avail_out > 0) break;
            out.resize(out.size() * 2);
        }
        out.resize(stream_.total_out);
        return out;
    }

private:
    static std::size_t levelBufferSize(int level) {
        switch (level) {
            case 0:
                return ISAL_DEF_LVL0_DEFAULT;
            case 1:
                return ISAL_DEF_LVL1_DEFAULT;
            case 2:
                return ISAL_DEF_LVL2_DEFAULT;
            default:
                return ISAL_DEF_LVL3_DEFAULT;
        }
    }

    std::vector<std::uint8_t> levelBuffer_;
    isal_zstream stream_{};
};

// One band, deflated by the engine the options name.
std::vector<std::uint8_t> deflateBand(const DeflateOptions& options, const std::uint8_t* dictionary, std::size_t dictionarySize,
                                      const std::uint8_t* input, std::size_t size, bool last) {
    if (options.engine == DeflateEngine::isal) {
        IsalBandDeflater deflater(options.level);
        deflater.setDictionary(dictionary, dictionarySize);
        return deflater.compress(input, size, last);
    }
    BandDeflater deflater(options.level, options.tuning);
    deflater.setDictionary(dictionary, dictionarySize);
    return deflater.compress(input, size, last);
}

// The two header bytes of a zlib stream with a 32 KiB window; the level
// field is only a hint to readers.
void writeHeader(int level, std::uint8_t header[2]) {
    const unsigned cmf = 0x78;
    const unsigned levelHint = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = levelHint << 6;
    flg += 31 - (cmf * 256 + flg) % 31;  // header check bits
    header[0] = static_cast<std::uint8_t>(cmf);
    header[1] = static_cast<std::uint8_t>(flg);
}

}  // namespace

std::size_t ZlibStream::size() const {
    std::size_t total = sizeof header + sizeof trailer;
    for (const DeflatedBand& band : bands) total += band.bytes.size();
    return total;
}

ZlibStream deflateInBands(std::size_t recordCount, std::size_t recordSize, const RecordWriter& writeRecords,
                          const DeflateOptions& options) {
    const std::size_t recordsPerBand =
        std::max<std::size_t>(1, bandBytesFor(recordCount * recordSize) / std::max<std::size_t>(1, recordSize));
    const std::size_t bandCount = std::max<std::size_t>(1, (recordCount + recordsPerBand - 1) / recordsPerBand);
    // Whole records whose bytes cover the window before a band.
    const std::size_t windowRecords = (kWindowBytes + recordSize - 1) / std::max<std::size_t>(1, recordSize);

    ZlibStream stream;
    writeHeader(options.level, stream.header);
    stream.bands.resize(bandCount);
    std::vector<uLong> adlers(bandCount);

    parallelFor(bandCount, 1, [&](std::size_t firstBand, std::size_t endBand) {
        std::vector<std::uint8_t> records;
        for (std::size_t band = firstBand; band < endBand; ++band) {
            const std::size_t first = band * recordsPerBand;
            const std::size_t last = std::min(recordCount, first + recordsPerBand);
            // The band writes the records before it once more for its
            // dictionary instead of waiting for the band before it.
            const std::size_t firstOfWindow = first - std::min(first, windowRecords);
            records.resize((last - firstOfWindow) * recordSize);
            writeRecords(firstOfWindow, last, records.data());

            const std::size_t windowSize = std::min(kWindowBytes, (first - firstOfWindow) * recordSize);
            const std::uint8_t* input = records.data() + (first - firstOfWindow) * recordSize;
            const std::size_t inputSize = (last - first) * recordSize;

            DeflatedBand& out = stream.bands[band];
            out.bytes = deflateBand(options, input - windowSize, windowSize, input, inputSize, band + 1 == bandCount);
            out.crc32 = static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), out.bytes.data(), out.bytes.size()));
            adlers[band] = adler32_z(adler32_z(0, nullptr, 0), input, inputSize);
        }
    });

    uLong adler = adler32_z(0, nullptr, 0);
    for (std::size_t band = 0; band < bandCount; ++band) {
        const std::size_t first = band * recordsPerBand;
        const std::size_t last = std::min(recordCount, first + recordsPerBand);
        adler = adler32_combine(adler, adlers[band], static_cast<z_off_t>((last - first) * recordSize));
    }
    for (int i = 0; i < 4; ++i) stream.trailer[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    return stream;
}

}  // namespace corvane
