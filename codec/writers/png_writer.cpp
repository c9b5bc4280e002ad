#include "codec/writers/png_writer.h"

#include "codec/codec_error.h"
#include "codec/file_signatures.h"
#include "codec/writers/band_deflate.h"
#include "codec/writers/png_row_filter.h"
#include "codec/writers/png_text.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace corvane {

namespace {

// The compressions, chosen from the curve bench/run-deflate-curve measures
// (bytes against processor time on the six maps of photo-like 4096² sources).
// Balanced: zlib's level 5, 3 % more bytes than the level 6 with half its
// match search that came before, for 0.6 of its processor time; no point of
// the curve nearer the fast road's speed (zlib 4, libdeflate 4) stays within
// 5 % of those bytes. The default strategy, not libpng's Z_FILTERED: grey
// maps stored as RGBA repeat each residual three times, and the short
// matches Z_FILTERED drops make a noisy occlusion map 12 % smaller.
const DeflateOptions kBalanced{DeflateEngine::zlib, 5, std::nullopt};
// Fast: ISA-L's level 2, about a tenth of the balanced deflate's processor
// time (a quarter of the whole writer's, row filters included) for about a
// quarter more bytes; its levels 1 and 3 take more time and write more bytes
// on such maps, and its larger level buffers change nothing.
const DeflateOptions kFast{DeflateEngine::isal, 2, std::nullopt};
// Small: zlib's level 9, about 13 % fewer bytes than balanced for about
// twenty times its processor time; libdeflate's level 9 writes larger files.
const DeflateOptions kSmall{DeflateEngine::zlib, 9, std::nullopt};

const DeflateOptions& deflateOptionsOf(PngCompression compression) {
    switch (compression) {
        case PngCompression::fast:
            return kFast;
        case PngCompression::small:
            return kSmall;
        case PngCompression::balanced:
            break;
    }
    return kBalanced;
}

// A PNG chunk holds at most 2^31 − 1 data bytes.
constexpr std::size_t kMaxChunkData = 0x7fffffff;

struct LayoutFormat {
    int bytesPerPixel;
    std::uint8_t bitDepth;
    std::uint8_t colourType;
};

LayoutFormat formatOf(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::rgba8:
            return {4, 8, 6};
        case PixelLayout::rgb8:
            return {3, 8, 2};
        case PixelLayout::grey16:
            return {2, 16, 0};
        case PixelLayout::rgb16:
            return {6, 16, 2};
    }
    return {4, 8, 6};
}

// Builds the file: big-endian numbers, chunks with their CRC-32.
class PngFile {
public:
    explicit PngFile(std::size_t reserve) { bytes_.reserve(static_cast<qsizetype>(reserve)); }

    void signature() { bytes_.append(kPngSignature); }

    void beginChunk(const char type[4], std::size_t length) {
        number(static_cast<std::uint32_t>(length));
        bytes_.append(type, 4);
        crc_ = crc32_z(0, reinterpret_cast<const Bytef*>(type), 4);
    }
    void data(const void* bytes, std::size_t size) {
        data(bytes, size, static_cast<std::uint32_t>(crc32_z(0, static_cast<const Bytef*>(bytes), size)));
    }
    // Data whose CRC-32 is already known, computed where the data was made.
    void data(const void* bytes, std::size_t size, std::uint32_t crc) {
        bytes_.append(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
        crc_ = crc32_combine(crc_, crc, static_cast<z_off_t>(size));
    }
    void endChunk() { number(static_cast<std::uint32_t>(crc_)); }

    void number(std::uint32_t value) {
        const char be[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                            static_cast<char>(value)};
        bytes_.append(be, 4);
    }

    QByteArray finish() && { return std::move(bytes_); }

private:
    QByteArray bytes_;
    uLong crc_ = 0;
};

// The rows as PNG stores them, filtered: each is a filter type byte followed
// by the row's samples in PNG byte order (16-bit samples big-endian).
class FilteredRows {
public:
    FilteredRows(ByteView pixels, int width, LayoutFormat format)
        : pixels_(pixels),
          pixelBytes_(static_cast<std::size_t>(format.bytesPerPixel)),
          rowBytes_(static_cast<std::size_t>(width) * pixelBytes_),
          swapSamples_(format.bitDepth == 16 && std::endian::native == std::endian::little) {}

    std::size_t recordSize() const { return rowBytes_ + 1; }

    void write(std::size_t first, std::size_t last, std::uint8_t* out) const {
        std::vector<std::uint8_t> above;
        std::vector<std::uint8_t> current;
        const std::uint8_t* previous = first > 0 ? row(first - 1, above) : nullptr;
        for (std::size_t y = first; y < last; ++y) {
            const std::uint8_t* samples = row(y, current);
            filterPngRow(samples, previous, rowBytes_, pixelBytes_, out + (y - first) * recordSize());
            // The row just filtered is the next row's row above; swap so its
            // converted copy (if any) is not overwritten.
            std::swap(above, current);
            previous = samples;
        }
    }

private:
    // Row y in PNG byte order: the input itself, or a converted copy in `buffer`.
    const std::uint8_t* row(std::size_t y, std::vector<std::uint8_t>& buffer) const {
        const std::uint8_t* source = pixels_.data() + y * rowBytes_;
        if (!swapSamples_) return source;
        buffer.resize(rowBytes_);
        for (std::size_t i = 0; i < rowBytes_; i += 2) {
            buffer[i] = source[i + 1];
            buffer[i + 1] = source[i];
        }
        return buffer.data();
    }

    ByteView pixels_;
    std::size_t pixelBytes_;
    std::size_t rowBytes_;
    bool swapSamples_;
};

// A run of the zlib stream's bytes with their CRC-32.
struct StreamPiece {
    const std::uint8_t* bytes;
    std::size_t size;
    std::uint32_t crc;
};

std::vector<StreamPiece> piecesOf(const ZlibStream& stream) {
    const auto piece = [](const std::uint8_t* bytes, std::size_t size) {
        return StreamPiece{bytes, size, static_cast<std::uint32_t>(crc32_z(0, bytes, size))};
    };
    std::vector<StreamPiece> pieces{piece(stream.header, sizeof stream.header)};
    for (const DeflatedBand& band : stream.bands) pieces.push_back({band.bytes.data(), band.bytes.size(), band.crc32});
    pieces.push_back(piece(stream.trailer, sizeof stream.trailer));
    return pieces;
}

void checkSize(std::size_t byteCount, int width, int height, LayoutFormat format) {
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        throw CodecError(QString(), QStringLiteral("cannot encode a %1 × %2 px image as PNG (each side 1 to %3 px)")
                                        .arg(width)
                                        .arg(height)
                                        .arg(kMaxPngSide));
    }
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(format.bytesPerPixel);
    if (byteCount != expected) {
        throw CodecError(QString(), QStringLiteral("%1 bytes of pixels given for a %2 × %3 px image, which needs %4")
                                        .arg(byteCount)
                                        .arg(width)
                                        .arg(height)
                                        .arg(expected));
    }
}

QByteArray encode(const MapImage& image, const WriteOptions& options) {
    return encodePng(image.pixels, image.width, image.height, options);
}

}  // namespace

MapWriter pngWriter() {
    MapWriter writer;
    writer.format = MapFileFormat::png;
    writer.signatures = {kPngSignature.toByteArray()};
    writer.layouts = {PixelLayout::rgba8, PixelLayout::rgb8, PixelLayout::grey16, PixelLayout::rgb16};
    writer.encodeBytesPerPixel = 8;  // the filtered rows and the deflated file (7.7 at 4096², 15 threads)
    writer.compresses = true;
    writer.encode = &encode;
    writer.readText = static_cast<std::optional<QByteArray> (*)(QFile&, const std::string&)>(&readPngText);
    return writer;
}

QByteArray encodePng(ByteView pixels, int width, int height, PixelLayout layout) {
    return encodePng(pixels, width, height, WriteOptions{layout, PngCompression::balanced, {}});
}

QByteArray encodePng(ByteView pixels, int width, int height, const WriteOptions& options) {
    const LayoutFormat format = formatOf(options.layout);
    checkSize(pixels.size(), width, height, format);

    const FilteredRows rows(pixels, width, format);
    const ZlibStream stream =
        deflateInBands(static_cast<std::size_t>(height), rows.recordSize(),
                       [&rows](std::size_t first, std::size_t last, std::uint8_t* out) { rows.write(first, last, out); },
                       deflateOptionsOf(options.compression));

    std::vector<QByteArray> texts;
    std::size_t textBytes = 0;
    for (const FileText& text : options.texts) {
        texts.push_back(pngTextChunkData(text));
        textBytes += 12 + static_cast<std::size_t>(texts.back().size());
    }

    constexpr std::size_t kFraming = 8 + 25 + 12;  // signature, IHDR, IEND
    const std::size_t streamSize = stream.size();
    const std::size_t idatChunks = std::max<std::size_t>(1, (streamSize + kMaxChunkData - 1) / kMaxChunkData);
    PngFile file(kFraming + textBytes + streamSize + 12 * idatChunks);
    file.signature();

    const std::uint8_t header[13] = {
        static_cast<std::uint8_t>(width >> 24),  static_cast<std::uint8_t>(width >> 16),
        static_cast<std::uint8_t>(width >> 8),   static_cast<std::uint8_t>(width),
        static_cast<std::uint8_t>(height >> 24), static_cast<std::uint8_t>(height >> 16),
        static_cast<std::uint8_t>(height >> 8),  static_cast<std::uint8_t>(height),
        format.bitDepth, format.colourType,
        0,  // deflate
        0,  // adaptive filtering
        0,  // no interlacing
    };
    file.beginChunk("IHDR", sizeof header);
    file.data(header, sizeof header);
    file.endChunk();

    for (std::size_t i = 0; i < texts.size(); ++i) {
        file.beginChunk(options.texts[i].international ? "iTXt" : "tEXt", static_cast<std::size_t>(texts[i].size()));
        file.data(texts[i].constData(), static_cast<std::size_t>(texts[i].size()));
        file.endChunk();
    }

    // The zlib stream in IDAT chunks; a chunk ends before a piece that would
    // overflow it, which for any real map means one chunk.
    const std::vector<StreamPiece> pieces = piecesOf(stream);
    for (std::size_t begin = 0; begin < pieces.size();) {
        std::size_t end = begin;
        std::size_t length = 0;
        while (end < pieces.size() && (end == begin || length + pieces[end].size <= kMaxChunkData)) {
            length += pieces[end++].size;
        }
        file.beginChunk("IDAT", length);
        for (std::size_t i = begin; i < end; ++i) file.data(pieces[i].bytes, pieces[i].size, pieces[i].crc);
        file.endChunk();
        begin = end;
    }

    file.beginChunk("IEND", 0);
    file.endChunk();
    return std::move(file).finish();
}

}  // namespace corvane
