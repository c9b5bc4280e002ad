#include "codec/writers/tga_writer.h"

#include "codec/codec_error.h"
#include "codec/file_signatures.h"
#include "pipeline/parallel.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr int kMostPacketPixels = 128;

// One row as packets: a run of equal pixels (header 0x80 | count − 1, one
// BGRA pixel) where two or more repeat, raw pixels (count − 1, then each)
// between. `put(byte)` takes each byte in order; the row is packed once to
// count its bytes and once more into its place in the file, so the file is
// the only copy of the packed pixels.
template <typename Put>
void packRow(const std::uint8_t* pixels, int width, int bytesPerPixel, Put&& put) {
    const auto size = static_cast<std::size_t>(bytesPerPixel);
    const auto same = [&](int a, int b) { return std::memcmp(pixels + size * a, pixels + size * b, size) == 0; };
    const auto pixel = [&](int x) {
        const std::uint8_t* p = pixels + size * x;
        put(p[2]);  // stored B, G, R
        put(p[1]);
        put(p[0]);
        if (bytesPerPixel == 4) put(p[3]);
    };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < kMostPacketPixels && same(x, x + run)) ++run;
        if (run >= 2) {
            put(static_cast<std::uint8_t>(0x80 | (run - 1)));
            pixel(x);
            x += run;
            continue;
        }
        int raw = 1;  // up to the next pair of equal pixels
        while (x + raw < width && raw < kMostPacketPixels && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) ++raw;
        put(static_cast<std::uint8_t>(raw - 1));
        for (int i = 0; i < raw; ++i) pixel(x + i);
        x += raw;
    }
}

void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void put32(QByteArray& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((value >> shift) & 0xff));
}

// The texts' data, then the directory that points at them; the directory's offset, or 0 without texts.
std::uint32_t appendDeveloperArea(QByteArray& out, const std::vector<FileText>& texts) {
    // Offsets are 32 bits: a file past 4 GB goes without (and is baked again by an update).
    if (texts.empty() || out.size() > qsizetype{0xf0000000}) return 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // offset, size
    for (const FileText& text : texts) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        out.append(text.keyword.data(), static_cast<qsizetype>(text.keyword.size()));
        out.append('\0');
        out.append(text.text);
        entries.emplace_back(offset, static_cast<std::uint32_t>(out.size()) - offset);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    put16(out, static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put16(out, static_cast<int>(i + 1));
        put32(out, entries[i].first);
        put32(out, entries[i].second);
    }
    return directory;
}

// Texts are a few KiB; a larger claim is no file of ours.
constexpr std::uint32_t kMaxTextBytes = 4u << 20;

std::uint32_t little(const char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

std::optional<QByteArray> readText(QFile& file, const std::string& keyword) {
    const qint64 size = file.size();
    if (size < 26 || !file.seek(size - 26)) return std::nullopt;
    const QByteArray footer = file.read(26);
    if (footer.size() != 26 || QByteArrayView(footer).sliced(8) != kTgaFooterSignature) return std::nullopt;
    const std::uint32_t directory = little(footer.constData() + 4, 4);
    if (directory == 0 || directory + qint64{2} > size || !file.seek(directory)) return std::nullopt;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() != 2) return std::nullopt;
    const QByteArray entries = file.read(qint64{10} * little(countBytes.constData(), 2));
    const QByteArray prefix = QByteArray::fromStdString(keyword) + '\0';
    for (qsizetype at = 0; at + 10 <= entries.size(); at += 10) {
        const std::uint32_t offset = little(entries.constData() + at + 2, 4);
        const std::uint32_t length = little(entries.constData() + at + 6, 4);
        if (length < static_cast<std::uint32_t>(prefix.size()) || length > kMaxTextBytes || offset + qint64{length} > size || !file.seek(offset)) continue;
        const QByteArray data = file.read(length);
        if (data.size() == static_cast<qsizetype>(length) && data.startsWith(prefix)) return data.mid(prefix.size());
    }
    return std::nullopt;
}

QByteArray encode(const MapImage& image, const WriteOptions& options) {
    return encodeTga(image.pixels, image.width, image.height, options.layout, options.texts);
}

}  // namespace

MapWriter tgaWriter() {
    MapWriter writer;
    writer.format = MapFileFormat::tga;  // told by its footer, in readText
    writer.layouts = {PixelLayout::rgba8, PixelLayout::rgb8};
    writer.sixteenBitRefusal = "16-bit height and bump need PNG or TIFF; a TGA holds 8 bits per channel";
    writer.encodeBytesPerPixel = 4;  // the file, packed in place (4.0)
    writer.encode = &encode;
    writer.readText = &readText;
    return writer;
}

QByteArray encodeTga(ByteView pixels, int width, int height, PixelLayout layout, const std::vector<FileText>& texts) {
    if (layout == PixelLayout::grey16) throw CodecError(QString(), QStringLiteral("a TGA holds 8 bits per channel"));
    const int bytesPerPixel = layout == PixelLayout::rgb8 ? 3 : 4;
    if (width <= 0 || height <= 0 || width > kMaxTgaSide || height > kMaxTgaSide) {
        throw CodecError(QString(), QStringLiteral("a TGA holds 1 to %1 px on a side, not %2 × %3 px").arg(kMaxTgaSide).arg(width).arg(height));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    if (pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
    const auto rowCount = static_cast<std::size_t>(height);
    std::vector<std::size_t> rowStart(rowCount + 1, 0);  // each packed row's offset after the header
    parallelFor(rowCount, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            std::size_t bytes = 0;
            packRow(pixels.data() + y * rowBytes, width, bytesPerPixel, [&](std::uint8_t) { ++bytes; });
            rowStart[y + 1] = bytes;
        }
    });
    for (std::size_t y = 0; y < rowCount; ++y) rowStart[y + 1] += rowStart[y];

    constexpr qsizetype kHeaderBytes = 18;
    QByteArray out;
    // Room for the texts and the footer too: growing the file later would copy it whole.
    qsizetype tail = 26 + 2;
    for (const FileText& text : texts) tail += static_cast<qsizetype>(text.keyword.size() + 1) + text.text.size() + 10;
    out.reserve(kHeaderBytes + static_cast<qsizetype>(rowStart.back()) + tail);
    out.append(static_cast<char>(0));   // no image ID
    out.append(static_cast<char>(0));   // no colour map
    out.append(static_cast<char>(10));  // run-length true colour
    out.append(QByteArray(5, '\0'));    // colour map fields, unused
    put16(out, 0);                      // x origin
    put16(out, 0);                      // y origin
    put16(out, width);
    put16(out, height);
    out.append(static_cast<char>(8 * bytesPerPixel));
    out.append(static_cast<char>(0x20 | (bytesPerPixel == 4 ? 8 : 0)));  // rows from the top; the alpha bits
    out.resize(kHeaderBytes + static_cast<qsizetype>(rowStart.back()));
    auto* body = reinterpret_cast<std::uint8_t*>(out.data()) + kHeaderBytes;
    parallelFor(rowCount, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            std::uint8_t* at = body + rowStart[y];
            packRow(pixels.data() + y * rowBytes, width, bytesPerPixel, [&](std::uint8_t byte) { *at++ = byte; });
        }
    });
    const std::uint32_t developerArea = appendDeveloperArea(out, texts);
    put32(out, 0);  // no extension area
    put32(out, developerArea);
    out.append(kTgaFooterSignature);
    return out;
}

}  // namespace corvane
