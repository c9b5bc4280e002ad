#include "codec/tga_encoder.h"

#include "codec/codec_error.h"
#include "pipeline/parallel.h"

#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr int kMostPacketPixels = 128;

// One row as packets: a run of equal pixels (header 0x80 | count − 1, one
// BGRA pixel) where two or more repeat, raw pixels (count − 1, then each) between.
void packRow(const std::uint8_t* pixels, int width, int bytesPerPixel, std::vector<std::uint8_t>& out) {
    const auto size = static_cast<std::size_t>(bytesPerPixel);
    const auto same = [&](int a, int b) { return std::memcmp(pixels + size * a, pixels + size * b, size) == 0; };
    const auto pixel = [&](int x) {
        const std::uint8_t* p = pixels + size * x;
        out.insert(out.end(), {p[2], p[1], p[0]});  // stored B, G, R
        if (bytesPerPixel == 4) out.push_back(p[3]);
    };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < kMostPacketPixels && same(x, x + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            pixel(x);
            x += run;
            continue;
        }
        int raw = 1;  // up to the next pair of equal pixels
        while (x + raw < width && raw < kMostPacketPixels && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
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
std::uint32_t appendDeveloperArea(QByteArray& out, const std::vector<PngText>& texts) {
    // Offsets are 32 bits: a file past 4 GB goes without (and is baked again by an update).
    if (texts.empty() || out.size() > qsizetype{0xf0000000}) return 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // offset, size
    for (const PngText& text : texts) {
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

}  // namespace

QByteArray encodeTga(ByteView pixels, int width, int height, PngLayout layout, const std::vector<PngText>& texts) {
    if (layout == PngLayout::grey16) throw CodecError(QString(), QStringLiteral("a TGA holds 8 bits per channel"));
    const int bytesPerPixel = layout == PngLayout::rgb8 ? 3 : 4;
    if (width <= 0 || height <= 0 || width > kMaxTgaSide || height > kMaxTgaSide) {
        throw CodecError(QString(), QStringLiteral("a TGA holds 1 to %1 px on a side, not %2 × %3 px").arg(kMaxTgaSide).arg(width).arg(height));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    if (pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
    parallelFor(rows.size(), 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            rows[y].reserve(rowBytes + static_cast<std::size_t>(width) / kMostPacketPixels + 1);
            packRow(pixels.data() + y * rowBytes, width, bytesPerPixel, rows[y]);
        }
    });

    QByteArray out;
    std::size_t total = 18 + 26;
    for (const auto& row : rows) total += row.size();
    out.reserve(static_cast<qsizetype>(total));
    out.append(static_cast<char>(0));   // no image ID
    out.append(static_cast<char>(0));   // no colour map
    out.append(static_cast<char>(10));  // run-length true colour
    out.append(QByteArray(5, '\0'));    // colour map specification
    put16(out, 0);                      // x origin
    put16(out, 0);                      // y origin
    put16(out, width);
    put16(out, height);
    out.append(static_cast<char>(8 * bytesPerPixel));
    out.append(static_cast<char>(0x20 | (bytesPerPixel == 4 ? 8 : 0)));  // rows from the top; the alpha bits
    for (const auto& row : rows) out.append(reinterpret_cast<const char*>(row.data()), static_cast<qsizetype>(row.size()));
    const std::uint32_t developerArea = appendDeveloperArea(out, texts);
    put32(out, 0);  // no extension area
    put32(out, developerArea);
    out.append("TRUEVISION-XFILE.", 17);
    out.append('\0');
    return out;
}

}  // namespace corvane
