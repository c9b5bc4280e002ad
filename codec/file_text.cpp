/*
 * Looks up one text by keyword in an image file. The first eight bytes choose the PNG, TIFF or
 * OpenEXR reader, and whatever matches none of them is tried as TGA, whose signature sits at the
 * end. A file that cannot be opened, a damaged structure and an absent keyword all give nothing.
 */
#include "codec/file_text.h"

#include "codec/formats/openexr_library.h"
#include "codec/png_text.h"
#include "codec/tiff_encoder.h"

#include <QFile>

#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStringAttribute.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// Texts are a few KiB; a larger claim is no file of ours.
constexpr std::uint32_t kMaxTextBytes = 4u << 20;

// Returning 1 tells libtiff the message is handled, so its global handlers print nothing.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::optional<QByteArray> tiffText(const QString& path, const std::string& keyword) {
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &quietHandler, nullptr);
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options.get());
    if (!tiff) return std::nullopt;
    const char* text = nullptr;
    std::optional<QByteArray> found;
    const int tag = tiffTextTag(keyword);
    // The tag's string belongs to the open TIFF, so it is copied before TIFFClose frees it.
    if (tag != 0 && TIFFGetField(tiff, tag, &text) == 1 && text) found = QByteArray(text);
    TIFFClose(tiff);
    return found;
}

// A missing attribute, one of another type and a file the library rejects all give nothing. The
// library's preparation stands outside the try, so a ThreadStartError still reaches the caller.
std::optional<QByteArray> exrText(const QString& path, const std::string& keyword) {
    prepareOpenExrLibrary();
    try {
        const Imf::InputFile file(QFile::encodeName(path).constData(), 1);
        if (const auto* text = file.header().findTypedAttribute<Imf::StringAttribute>(keyword)) {
            return QByteArray::fromStdString(text->value());
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Little-endian, last byte first: 10 02 gives 0x0210, or 528. `count` is at most 4, or the high
// bytes would be shifted out.
std::uint32_t little(const char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

std::optional<QByteArray> tgaText(QFile& file, const std::string& keyword) {
    const qint64 size = file.size();
    if (size < 26 || !file.seek(size - 26)) return std::nullopt;
    const QByteArray footer = file.read(26);
    if (footer.size() != 26 || std::memcmp(footer.constData() + 8, "TRUEVISION-XFILE.", 18) != 0) return std::nullopt;
    // Bytes 4 to 7 of the footer hold the developer directory's offset, 0 when there is none.
    const std::uint32_t directory = little(footer.constData() + 4, 4);
    if (directory == 0 || directory + qint64{2} > size || !file.seek(directory)) return std::nullopt;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() != 2) return std::nullopt;
    // Each entry is ten bytes: a tag, then offset and length of four bytes each. A 16-bit count
    // limits this read to 655,350 bytes.
    const QByteArray entries = file.read(qint64{10} * little(countBytes.constData(), 2));
    const QByteArray prefix = QByteArray::fromStdString(keyword) + '\0';
    for (qsizetype at = 0; at + 10 <= entries.size(); at += 10) {
        const std::uint32_t offset = little(entries.constData() + at + 2, 4);
        const std::uint32_t length = little(entries.constData() + at + 6, 4);
        // The length is bounded before the read allocates for it. The sum is made in 64 bits,
        // since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass. A bad entry is skipped and
        // the search goes on.
        if (length < static_cast<std::uint32_t>(prefix.size()) || length > kMaxTextBytes || offset + qint64{length} > size || !file.seek(offset)) continue;
        const QByteArray data = file.read(length);
        if (data.size() == static_cast<qsizetype>(length) && data.startsWith(prefix)) return data.mid(prefix.size());
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> readFileText(const QString& path, const std::string& keyword) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(8);
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return readPngText(path, keyword);
    if (head.startsWith("II*") || head.startsWith("MM\0*")) return tiffText(path, keyword);
    if (head.startsWith("\x76\x2f\x31\x01")) return exrText(path, keyword);
    return tgaText(file, keyword);
}

}  // namespace corvane
