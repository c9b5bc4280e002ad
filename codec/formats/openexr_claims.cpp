#include "codec/formats/openexr_claims.h"

#include "codec/codec_error.h"
#include "codec/formats/byte_fields.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace corvane {

namespace {

using bytes::Size;

[[noreturn]] void corrupt(const QString& reason) {
    throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + reason);
}
[[noreturn]] void cut() { throw CodecError(QString(), QStringLiteral("truncated or corrupt image")); }

constexpr Size kMost = std::numeric_limits<Size>::max();
Size times(Size a, Size b) { return a != 0 && b > kMost / a ? kMost : a * b; }
Size plus(Size a, Size b) { return b > kMost - a ? kMost : a + b; }

// The version field's flags: single-part tiles, long names, deep data, several parts.
constexpr std::uint32_t kTiledFlag = 0x200, kLongNamesFlag = 0x400, kDeepFlag = 0x800, kMultiPartFlag = 0x1000;

// Lines in one chunk of a scanline part, by compression code (none … DWAB).
constexpr std::array<int, 10> kLinesPerChunk{1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
// The most any chunk of each compression shrinks its pixels: RLE stores 128
// equal bytes in 2, deflate 258 in 2 bits (ZIP; PXR24 cuts floats to three
// bytes first), PIZ's Huffman runs take 10 bits for 256 values, B44A a flat
// 4 × 4 block of halfs in 3 bytes, and DWA a flat 8 × 8 block in a deflated
// DC value and a Huffman-coded end mark. Generous, so that no true file is
// refused; a claim beyond them is pixels the file cannot hold.
constexpr std::array<Size, 10> kMostShrink{1, 64, 1032, 1032, 4096, 1400, 11, 11, 65536, 65536};

// Data windows within ±2^30 keep the library's int arithmetic on them exact.
constexpr std::int64_t kMostCoordinate = (std::int64_t{1} << 30) - 1;

// The attribute types whose value the library reads as a fixed number of
// bytes, whatever the size field says: a different size is no file it wrote.
std::optional<Size> fixedValueSize(std::string_view type) {
    static constexpr std::pair<std::string_view, Size> kSizes[] = {
        {"box2i", 16},       {"box2f", 16}, {"chromaticities", 32}, {"compression", 1}, {"double", 8},   {"envmap", 1},
        {"float", 4},        {"int", 4},    {"keycode", 28},        {"lineOrder", 1},   {"m33f", 36},    {"m33d", 72},
        {"m44f", 64},        {"m44d", 128}, {"rational", 8},        {"tiledesc", 9},    {"timecode", 8}, {"v2i", 8},
        {"v2f", 8},          {"v2d", 16},   {"v3i", 12},            {"v3f", 12},        {"v3d", 24},     {"deepImageState", 1},
    };
    for (const auto& [name, size] : kSizes) {
        if (name == type) return size;
    }
    return std::nullopt;
}

// A cursor over the file that never reads past its end.
class Reader {
public:
    explicit Reader(QByteArrayView file) : file_(file) {}

    Size at() const { return at_; }
    Size left() const { return bytes::sizeOf(file_) - at_; }
    void need(Size count) const {
        if (count > left()) cut();
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    void skip(Size count) {
        need(count);
        at_ += count;
    }
    // A NUL-ended text of at most `most` characters.
    std::string text(Size most) {
        std::string value;
        for (;;) {
            const char c = static_cast<char>(u8());
            if (c == '\0') return value;
            if (value.size() == most) corrupt(QStringLiteral("an OpenEXR name longer than %1 characters").arg(most));
            value.push_back(c);
        }
    }

private:
    Size number(int count) {
        const auto value = bytes::le(file_, static_cast<qsizetype>(at_), count);
        if (!value) cut();
        at_ += static_cast<Size>(count);
        return *value;
    }

    QByteArrayView file_;
    Size at_ = 0;
};

struct Window {
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::int64_t width() const { return maxX - minX + 1; }
    std::int64_t height() const { return maxY - minY + 1; }
};

Window windowOf(QByteArrayView value, const char* which) {
    Reader reader(value);
    Window window;
    window.minX = reader.i32();
    window.minY = reader.i32();
    window.maxX = reader.i32();
    window.maxY = reader.i32();
    for (const std::int64_t coordinate : {window.minX, window.minY, window.maxX, window.maxY}) {
        if (coordinate < -kMostCoordinate || coordinate > kMostCoordinate) {
            corrupt(QStringLiteral("an OpenEXR %1 beyond ±2^30 px").arg(QLatin1String(which)));
        }
    }
    if (window.width() <= 0 || window.height() <= 0) corrupt(QStringLiteral("an empty OpenEXR %1").arg(QLatin1String(which)));
    return window;
}

std::vector<OpenExrChannel> channelsOf(QByteArrayView value, Size mostName) {
    Reader reader(value);
    std::vector<OpenExrChannel> channels;
    for (;;) {
        OpenExrChannel channel;
        channel.name = reader.text(mostName);
        if (channel.name.empty()) break;
        channel.pixelType = reader.i32();
        reader.skip(4);  // linear flag and three reserved bytes
        channel.xSampling = reader.i32();
        channel.ySampling = reader.i32();
        if (channel.pixelType < 0 || channel.pixelType > 2) corrupt(QStringLiteral("an OpenEXR channel of unknown type"));
        if (channel.xSampling < 1 || channel.ySampling < 1) corrupt(QStringLiteral("an OpenEXR channel sampled at no pixels"));
        channels.push_back(std::move(channel));
    }
    if (reader.left() != 0) corrupt(QStringLiteral("an OpenEXR channel list longer than its channels"));
    if (channels.empty()) corrupt(QStringLiteral("an OpenEXR part without channels"));
    return channels;
}

// Values whose parts the library sizes by numbers inside them.
void checkValue(std::string_view type, QByteArrayView value) {
    const Size size = bytes::sizeOf(value);
    if (const auto fixed = fixedValueSize(type)) {
        if (size != *fixed) corrupt(QStringLiteral("an OpenEXR %1 attribute of %2 bytes").arg(QLatin1String(type.data(), type.size())).arg(size));
    } else if (type == "preview") {
        // Width and height, then four bytes a pixel.
        Reader reader(value);
        const Size pixels = times(reader.u32(), reader.u32());
        if (times(pixels, 4) != size - 8) corrupt(QStringLiteral("an OpenEXR preview larger than its attribute"));
    } else if (type == "stringvector") {
        Reader reader(value);
        while (reader.left() > 0) {
            const std::int32_t length = reader.i32();
            if (length < 0) corrupt(QStringLiteral("an OpenEXR string of negative length"));
            reader.skip(static_cast<Size>(length));
        }
    } else if (type == "floatvector") {
        if (size % 4 != 0) corrupt(QStringLiteral("an OpenEXR float vector of %1 bytes").arg(size));
    } else if (type == "idmanifest") {
        if (size < 4) corrupt(QStringLiteral("an OpenEXR ID manifest of %1 bytes").arg(size));
    }
    // Strings and types unknown to the library are held as the bytes present.
}

// One part's header, as far as the tables and buffers of a read depend on it.
struct PartHeader {
    std::optional<std::vector<OpenExrChannel>> channels;
    std::optional<int> compression;
    std::optional<Window> dataWindow;
    std::optional<Window> displayWindow;
    std::optional<int> lineOrder;
    std::optional<std::array<Size, 2>> tileSize;
    int levelMode = 0, roundingMode = 0;
    std::optional<std::string> type;
    std::optional<std::int32_t> chunkCount;
};

// The attributes whose type the library fixes, and what they must be.
constexpr std::pair<std::string_view, std::string_view> kTypedAttributes[] = {
    {"channels", "chlist"},   {"compression", "compression"}, {"dataWindow", "box2i"}, {"displayWindow", "box2i"},
    {"lineOrder", "lineOrder"}, {"tiles", "tiledesc"},        {"type", "string"},      {"chunkCount", "int"},
    {"pixelAspectRatio", "float"}, {"screenWindowCenter", "v2f"}, {"screenWindowWidth", "float"}, {"name", "string"},
};

// Reads one header's attributes; nothing when the header is empty (the end
// of a multi-part file's headers).
// `wanted` names a string attribute whose value goes to `found`.
std::optional<PartHeader> readHeader(Reader& reader, QByteArrayView file, Size mostName, std::string_view wanted = {},
                                     std::optional<QByteArray>* found = nullptr) {
    PartHeader header;
    bool any = false;
    for (;;) {
        const std::string name = reader.text(mostName);
        if (name.empty()) break;
        any = true;
        const std::string type = reader.text(mostName);
        if (type.empty()) corrupt(QStringLiteral("an OpenEXR attribute without a type"));
        const std::int32_t size = reader.i32();
        if (size < 0) corrupt(QStringLiteral("an OpenEXR attribute of negative size"));
        reader.need(static_cast<Size>(size));
        const QByteArrayView value = file.sliced(static_cast<qsizetype>(reader.at()), size);
        reader.skip(static_cast<Size>(size));
        for (const auto& [known, knownType] : kTypedAttributes) {
            if (known == name && knownType != type) corrupt(QStringLiteral("an OpenEXR %1 of type %2").arg(QString::fromStdString(name), QString::fromStdString(type).left(32)));
        }
        checkValue(type, value);
        if (found && !*found && name == wanted && type == "string") *found = value.toByteArray();
        Reader fields(value);
        if (name == "channels") {
            header.channels = channelsOf(value, mostName);
        } else if (name == "compression") {
            header.compression = fields.u8();
        } else if (name == "dataWindow") {
            header.dataWindow = windowOf(value, "data window");
        } else if (name == "displayWindow") {
            header.displayWindow = windowOf(value, "display window");
        } else if (name == "lineOrder") {
            header.lineOrder = fields.u8();
        } else if (name == "tiles") {
            const Size tileWidth = fields.u32();
            const Size tileHeight = fields.u32();
            header.tileSize = std::array<Size, 2>{tileWidth, tileHeight};
            const std::uint8_t mode = fields.u8();
            header.levelMode = mode & 0x0f;
            header.roundingMode = mode >> 4;
        } else if (name == "type") {
            header.type = std::string(value.data(), static_cast<std::size_t>(value.size()));
        } else if (name == "chunkCount") {
            header.chunkCount = fields.i32();
        }
    }
    if (!any) return std::nullopt;
    return header;
}

// Levels of a tiled part along one side.
int levelCount(Size side, int levelMode, int roundingMode) {
    if (levelMode == 0) return 1;
    int levels = 0;  // floor or ceiling of log2(side), plus one
    while ((Size{1} << levels) < side) ++levels;
    if ((Size{1} << levels) != side && roundingMode == 0) --levels;
    return levels + 1;
}

Size levelSide(Size side, int level, int roundingMode) {
    const Size scaled = roundingMode == 1 ? (side + (Size{1} << level) - 1) >> level : side >> level;
    return std::max<Size>(scaled, 1);
}

Size tilesAlong(Size side, Size tile, int levels, int roundingMode) {
    Size tiles = 0;
    for (int level = 0; level < levels; ++level) tiles = plus(tiles, (levelSide(side, level, roundingMode) + tile - 1) / tile);
    return tiles;
}

// A part's claims, checked on their own; the chunks it stores.
OpenExrClaims claimsOf(const PartHeader& header, bool tiled) {
    if (!header.channels || !header.compression || !header.dataWindow || !header.displayWindow || !header.lineOrder) {
        corrupt(QStringLiteral("an OpenEXR header without its channels, compression, windows or line order"));
    }
    OpenExrClaims claims;
    claims.channels = *header.channels;
    claims.compression = *header.compression;
    if (claims.compression >= static_cast<int>(kLinesPerChunk.size())) corrupt(QStringLiteral("an unknown OpenEXR compression"));
    claims.minX = header.dataWindow->minX;
    claims.minY = header.dataWindow->minY;
    claims.width = header.dataWindow->width();
    claims.height = header.dataWindow->height();
    claims.tiled = tiled;
    const int lineOrder = *header.lineOrder;
    if (lineOrder > 2 || (lineOrder == 2 && !tiled)) corrupt(QStringLiteral("an unknown OpenEXR line order"));
    const auto width = static_cast<Size>(claims.width);
    const auto height = static_cast<Size>(claims.height);
    if (tiled) {
        if (!header.tileSize) corrupt(QStringLiteral("a tiled OpenEXR part without its tile size"));
        const auto [tileWidth, tileHeight] = *header.tileSize;
        if (tileWidth < 1 || tileHeight < 1 || tileWidth > kMostCoordinate || tileHeight > kMostCoordinate) {
            corrupt(QStringLiteral("OpenEXR tiles of %1 × %2 px").arg(tileWidth).arg(tileHeight));
        }
        if (header.levelMode > 2 || header.roundingMode > 1) corrupt(QStringLiteral("an unknown OpenEXR tile level mode"));
        for (const OpenExrChannel& channel : claims.channels) {
            if (channel.xSampling != 1 || channel.ySampling != 1) corrupt(QStringLiteral("a tiled OpenEXR channel at reduced resolution"));
        }
        claims.tileWidth = static_cast<std::int64_t>(tileWidth);
        claims.tileHeight = static_cast<std::int64_t>(tileHeight);
        if (header.levelMode == 1) {  // mipmaps: one level count for both sides
            const int levels = levelCount(std::max(width, height), 1, header.roundingMode);
            for (int level = 0; level < levels; ++level) {
                const Size across = (levelSide(width, level, header.roundingMode) + tileWidth - 1) / tileWidth;
                const Size down = (levelSide(height, level, header.roundingMode) + tileHeight - 1) / tileHeight;
                claims.chunkCount = plus(claims.chunkCount, times(across, down));
            }
        } else {  // one level, or ripmaps: every pair of levels
            claims.chunkCount = times(tilesAlong(width, tileWidth, levelCount(width, header.levelMode, header.roundingMode), header.roundingMode),
                                      tilesAlong(height, tileHeight, levelCount(height, header.levelMode, header.roundingMode), header.roundingMode));
        }
    } else {
        const auto lines = static_cast<Size>(kLinesPerChunk[static_cast<std::size_t>(claims.compression)]);
        claims.chunkCount = (height + lines - 1) / lines;
    }
    return claims;
}

// The fewest bytes that can hold the first level of a part's pixels.
Size leastPixelBytes(const OpenExrClaims& claims, bool multiPart) {
    Size perPixel = 0;  // channels at reduced resolution left out: a lower bound
    for (const OpenExrChannel& channel : claims.channels) {
        if (channel.xSampling == 1 && channel.ySampling == 1) perPixel += static_cast<Size>(channel.bytes());
    }
    const Size pixels = times(times(static_cast<Size>(claims.width), static_cast<Size>(claims.height)), perPixel);
    const Size shrink = kMostShrink[static_cast<std::size_t>(claims.compression)];
    const Size chunks = claims.tiled ? times((static_cast<Size>(claims.width) + static_cast<Size>(claims.tileWidth) - 1) / static_cast<Size>(claims.tileWidth),
                                             (static_cast<Size>(claims.height) + static_cast<Size>(claims.tileHeight) - 1) / static_cast<Size>(claims.tileHeight))
                                     : claims.chunkCount;
    // Each chunk leads with its coordinates and its size (and its part).
    const Size chunkHead = (claims.tiled ? 20 : 8) + (multiPart ? 4 : 0);
    return plus(times(chunks, chunkHead), pixels / shrink + (pixels % shrink != 0));
}

}  // namespace

std::uint64_t OpenExrClaims::chunkBytes() const {
    Size perPixel = 0;
    for (const OpenExrChannel& channel : channels) perPixel += static_cast<Size>(channel.bytes());
    const Size across = tiled ? static_cast<Size>(tileWidth) : static_cast<Size>(width);
    const Size down = tiled ? static_cast<Size>(tileHeight) : static_cast<Size>(kLinesPerChunk[static_cast<std::size_t>(compression)]);
    return times(times(across, down), perPixel);
}

std::uint64_t OpenExrClaims::libraryBytes(int threads) const {
    const Size buffers = 2 * static_cast<Size>(std::max(threads, 1));
    const Size tileRow = tiled ? times(times(static_cast<Size>(width), static_cast<Size>(tileHeight)), 16) : 0;
    return plus(times(times(buffers, 3), chunkBytes()), tileRow);
}

int OpenExrClaims::libraryThreads(int available) const {
    const Size frame = times(times(static_cast<Size>(width), static_cast<Size>(height)), 16);
    const Size allowance = std::max<Size>(frame, Size{64} << 20);
    const Size affordable = allowance / std::max<Size>(times(6, chunkBytes()), 1);
    const Size threads = std::min({static_cast<Size>(std::max(available, 1)), chunkCount, affordable});
    return static_cast<int>(std::max<Size>(threads, 1));
}

namespace {

// The version field after the magic number: its flags, once known.
std::uint32_t versionFlags(Reader& reader) {
    if (reader.u32() != 20000630u) corrupt(QStringLiteral("not an OpenEXR file"));
    const std::uint32_t version = reader.u32();
    const std::uint32_t flags = version & ~0xffu;
    if ((version & 0xff) != 2 || (flags & ~(kTiledFlag | kLongNamesFlag | kDeepFlag | kMultiPartFlag)) != 0) {
        corrupt(QStringLiteral("an OpenEXR version this reader does not know"));
    }
    return flags;
}

}  // namespace

std::optional<QByteArray> openExrString(QByteArrayView head, std::string_view name) {
    try {
        Reader reader(head);
        const std::uint32_t flags = versionFlags(reader);
        std::optional<QByteArray> found;
        readHeader(reader, head, flags & kLongNamesFlag ? 255 : 31, name, &found);
        return found;
    } catch (const CodecError&) {
        return std::nullopt;
    }
}

OpenExrClaims checkedOpenExrClaims(QByteArrayView file) {
    Reader reader(file);
    const std::uint32_t flags = versionFlags(reader);
    const bool multiPart = flags & kMultiPartFlag;
    if (!multiPart && (flags & kDeepFlag)) corrupt(QStringLiteral("deep OpenEXR data"));
    const Size mostName = flags & kLongNamesFlag ? 255 : 31;

    // Every header (one, or several ended by an empty one), then one offset
    // table per part, then the chunks.
    std::vector<PartHeader> headers;
    for (;;) {
        std::optional<PartHeader> header = readHeader(reader, file, mostName);
        if (!header) {
            if (headers.empty()) corrupt(QStringLiteral("an OpenEXR file without a header"));
            break;
        }
        headers.push_back(std::move(*header));
        if (!multiPart) break;
    }
    Size tableEntries = 0;
    OpenExrClaims first;
    for (std::size_t part = 0; part < headers.size(); ++part) {
        const PartHeader& header = headers[part];
        // A single part is tiled by the version's flag; its type, if any, must agree.
        const std::string flagged = flags & kTiledFlag ? "tiledimage" : "scanlineimage";
        const std::string type = multiPart ? header.type.value_or(std::string()) : flagged;
        if (!multiPart && header.type && *header.type != flagged) corrupt(QStringLiteral("an OpenEXR part whose type its file contradicts"));
        const bool deep = type == "deepscanline" || type == "deeptile";
        if (!deep && type != "scanlineimage" && type != "tiledimage") corrupt(QStringLiteral("an OpenEXR part of unknown type"));
        if (multiPart && !header.chunkCount) corrupt(QStringLiteral("an OpenEXR part without its chunk count"));
        if (part == 0) {
            if (deep) corrupt(QStringLiteral("deep OpenEXR data"));
            first = claimsOf(header, type == "tiledimage");
            if (header.chunkCount && static_cast<Size>(*header.chunkCount) != first.chunkCount) {
                corrupt(QStringLiteral("an OpenEXR chunk count that its header contradicts"));
            }
            tableEntries = plus(tableEntries, first.chunkCount);
        } else {
            // Parts never read still have their tables read and their headers checked.
            if (*header.chunkCount < 0) corrupt(QStringLiteral("an OpenEXR part of negative chunk count"));
            if (!deep) claimsOf(header, type == "tiledimage");
            tableEntries = plus(tableEntries, static_cast<Size>(*header.chunkCount));
        }
    }
    if (times(tableEntries, 8) > reader.left()) cut();
    reader.skip(tableEntries * 8);
    if (leastPixelBytes(first, multiPart) > reader.left()) {
        throw CodecError(QString(), QStringLiteral("truncated or corrupt image (an OpenEXR data window of %1 × %2 px in a file of %3 bytes)")
                                        .arg(first.width)
                                        .arg(first.height)
                                        .arg(file.size()));
    }
    return first;
}

}  // namespace corvane
