#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

/// One band of a zlib stream, deflated on its own: raw deflate data that ends
/// on a byte boundary, so bands can be joined by plain concatenation.
struct DeflatedBand {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc32 = 0;  ///< CRC-32 of `bytes`, for the container's checksum
};

/// A complete zlib stream: header, then the bands in order, then the trailer.
struct ZlibStream {
    std::uint8_t header[2] = {};
    std::vector<DeflatedBand> bands;
    std::uint8_t trailer[4] = {};  ///< Adler-32 of the uncompressed stream, big-endian

    std::size_t size() const;
};

/// Writes records [first, last) of the uncompressed stream to `out`, each
/// `recordSize` bytes; records are produced on any thread, in any order.
using RecordWriter = std::function<void(std::size_t first, std::size_t last, std::uint8_t* out)>;

/// zlib's deflateTune parameters, to trade a level's search effort for time.
struct DeflateTuning {
    int goodLength;
    int maxLazy;
    int niceLength;
    int maxChain;
};

/// The library that deflates each band; both read a preset dictionary and end
/// a band with a sync flush, so either fills the same bands.
enum class DeflateEngine {
    zlib,  ///< levels 1..9, with an optional tuning
    isal,  ///< Intel ISA-L's igzip, levels 0..3: far less processor time, larger output
};

struct DeflateOptions {
    DeflateEngine engine = DeflateEngine::zlib;
    int level = 6;
    std::optional<DeflateTuning> tuning;  ///< zlib only; none: the level's own parameters
};

/// Compresses `recordCount` records of `recordSize` bytes as one zlib stream,
/// on all of the pipeline's threads. The stream is cut into bands of whole
/// records, each deflated on its own with the 32 KiB before it as its
/// dictionary and ended with a sync flush (the last band finishes the stream).
/// The cuts depend on the record size and count alone, never on the thread
/// count, so the bytes are the same on every machine.
/// Raises std::bad_alloc when the library runs out of memory.
ZlibStream deflateInBands(std::size_t recordCount, std::size_t recordSize, const RecordWriter& writeRecords,
                          const DeflateOptions& options);

}  // namespace corvane
