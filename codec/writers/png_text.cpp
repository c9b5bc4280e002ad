/*
 * Builds the data of PNG text chunks and finds a text again by its keyword. The file and in-memory
 * lookups share one walker, scanChunks, and differ only in the read and skip callables they hand
 * it, which must advance one common position. The walker checks the signature, passes over other
 * chunks and gives a text chunk to textOf once its CRC matches. pngTextChunkData lays out the
 * bytes that textOf takes apart, so the two must change together.
 */
#include "codec/writers/png_text.h"

#include "codec/file_signatures.h"

#include <QFile>

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

// Text chunks sit before the pixels; nothing we look for is larger.
constexpr std::uint32_t kMaxTextChunk = 4 << 20;
constexpr int kMaxChunksBeforePixels = 256;

// The bytes are read as unsigned so that 0x80 and above are not sign-extended; 00 00 01 02 gives
// 258.
std::uint32_t bigEndian(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
}

// The text of one tEXt or iTXt chunk's data when its keyword is `keyword`.
std::optional<QByteArray> textOf(const char type[4], const QByteArray& data, const std::string& keyword) {
    const qsizetype end = data.indexOf('\0');
    if (end < 0 || data.left(end).toStdString() != keyword) return std::nullopt;
    if (std::memcmp(type, "tEXt", 4) == 0) return data.mid(end + 1);
    // iTXt: compression flag, method, language tag\0, translated keyword\0, text.
    qsizetype at = end + 1;
    // The size test comes first so that both bytes exist: with a one-letter keyword, `at` is 2 and
    // the data needs at least 4 bytes.
    if (data.size() < at + 2 || data[at] != 0) return std::nullopt;  // compressed: never written here
    at += 2;
    for (int field = 0; field < 2; ++field) {
        const qsizetype zero = data.indexOf('\0', at);
        if (zero < 0) return std::nullopt;
        at = zero + 1;
    }
    // A text of no bytes comes back as an empty array, which still counts as found.
    return data.mid(at);
}

// Walks the chunks before the first IDAT; `read(n)` gives the next n bytes
// (fewer at the end), `skip(n)` passes over them.
template <class Read, class Skip>
std::optional<QByteArray> scanChunks(Read read, Skip skip, const std::string& keyword) {
    if (read(kPngSignature.size()) != kPngSignature) return std::nullopt;
    // Skipped chunks count too, so a long run of tiny chunks cannot prolong the walk.
    for (int chunk = 0; chunk < kMaxChunksBeforePixels; ++chunk) {
        const QByteArray head = read(8);
        if (head.size() != 8) return std::nullopt;
        const std::uint32_t length = bigEndian(head.constData());
        const char* type = head.constData() + 4;
        if (length > 0x7fffffffu) return std::nullopt;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
        const bool text = std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
        if (!text || length > kMaxTextChunk) {
            // The 4 is the chunk's CRC, left unchecked here: a 13-byte chunk moves the position by
            // 17.
            if (!skip(qint64{length} + 4)) return std::nullopt;
            continue;
        }
        const QByteArray data = read(length);
        const QByteArray crc = read(4);
        if (data.size() != static_cast<qsizetype>(length) || crc.size() != 4) return std::nullopt;
        // A PNG chunk's CRC covers its type and data but not its length.
        uLong expected = crc32_z(0, reinterpret_cast<const Bytef*>(type), 4);
        expected = crc32_z(expected, reinterpret_cast<const Bytef*>(data.constData()), static_cast<std::size_t>(data.size()));
        if (expected != bigEndian(crc.constData())) return std::nullopt;
        if (auto found = textOf(type, data, keyword)) return found;
    }
    return std::nullopt;
}

}  // namespace

QByteArray pngTextChunkData(const FileText& text) {
    QByteArray data(text.keyword.data(), static_cast<qsizetype>(text.keyword.size()));
    data.append('\0');
    // The explicit length is needed, since append would otherwise stop at the first zero.
    if (text.international) data.append("\0\0\0\0", 4);  // uncompressed, method 0, no language, no translation
    data.append(text.text);
    return data;
}

std::optional<QByteArray> readPngText(const QString& path, const std::string& keyword) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return readPngText(file, keyword);
}

std::optional<QByteArray> readPngText(QFile& file, const std::string& keyword) {
    // The remaining size is compared first because QFile can seek past the end without failing.
    return scanChunks([&](qint64 size) { return file.read(size); },
                      [&](qint64 size) { return file.size() - file.pos() >= size && file.seek(file.pos() + size); }, keyword);
}

std::optional<QByteArray> findPngText(const QByteArray& png, const std::string& keyword) {
    qsizetype at = 0;
    return scanChunks(
        [&](qint64 size) {
            const QByteArray part = png.mid(at, static_cast<qsizetype>(size));
            // Advancing by what was returned keeps `at` within the data when the last read is
            // short.
            at += part.size();
            return part;
        },
        [&](qint64 size) {
            if (png.size() - at < size) return false;
            at += static_cast<qsizetype>(size);
            return true;
        },
        keyword);
}

}  // namespace corvane
