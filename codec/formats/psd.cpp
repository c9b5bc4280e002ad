// PSD: the flattened composite Photoshop saves beside the layers, read by
// stb_image, except 16-bit composites compressed with PackBits, which
// stb_image misreads (it takes their samples for 8-bit ones): those are
// unpacked here.

#include "codec/codec_error.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/stb_internals.h"

#include <cstring>
#include <vector>

namespace corvane {

namespace {

std::uint32_t bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    return static_cast<std::uint32_t>(bytes::be(bytes, at, size).value_or(0));
}

bool probe(const EncodedImage& image) { return image.bytes.startsWith("8BPS"); }

// Read here, not by stbi__psd_is16: in this stb_image its two skips sit
// inside STBI_NOTUSED, which never evaluates them, so it reads the height.
bool isDeep(const QByteArray& bytes) { return bytes.size() >= 26 && bigEndian(bytes, 22, 2) == 16; }

// True when a PSD's composite is compressed.
bool hasPackedComposite(const QByteArray& bytes) {
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) {  // colour mode data, image resources, layers
        if (at + 4 > bytes.size()) return false;
        at += 4 + static_cast<qsizetype>(bigEndian(bytes, at, 4));
    }
    return at + 2 <= bytes.size() && bigEndian(bytes, at, 2) == 1;
}

// stb_image's buffer and its conversion to four channels; a 16-bit source
// keeps its RGBA16 copy too.
ImageHeader header(const EncodedImage& image) {
    return stbHeader(StbFormat::psd, image.bytes, isDeep(image.bytes) ? 2 * 8 + 8 : 2 * 4);
}

[[noreturn]] void truncated() { throw CodecError(QString(), QStringLiteral("truncated or corrupt image")); }
[[noreturn]] void corrupt(const QString& reason) {
    throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + reason);
}

// Unpacks one PackBits row of `size` bytes from bytes[at, end) into out.
qsizetype unpackRow(const QByteArray& bytes, qsizetype at, qsizetype end, std::uint8_t* out, qsizetype size) {
    qsizetype written = 0;
    while (written < size) {
        if (at >= end) truncated();
        const auto n = static_cast<std::int8_t>(bytes[at++]);
        if (n >= 0) {
            const qsizetype count = n + 1;
            if (at + count > end) truncated();
            if (written + count > size) corrupt(QStringLiteral("a PackBits row longer than the image"));
            std::memcpy(out + written, bytes.constData() + at, static_cast<std::size_t>(count));
            at += count;
            written += count;
        } else if (n != -128) {
            const qsizetype count = 1 - n;
            if (at >= end) truncated();
            if (written + count > size) corrupt(QStringLiteral("a PackBits row longer than the image"));
            std::memset(out + written, static_cast<std::uint8_t>(bytes[at++]), static_cast<std::size_t>(count));
            written += count;
        }
    }
    return at;
}

// The PackBits composite of a 16-bit RGB PSD as straight RGBA64. A fourth
// channel is the alpha; without one the image is opaque.
QImage packedDeepPsd(const QByteArray& bytes, int width, int height) {
    const int channels = static_cast<int>(bigEndian(bytes, 12, 2));
    if (channels < 3) corrupt(QStringLiteral("a PSD with fewer than three channels"));
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) at += 4 + static_cast<qsizetype>(bigEndian(bytes, at, 4));
    at += 2;  // the compression, known to be PackBits
    // One byte count per row of every channel, then the rows, channel by channel.
    const qsizetype rows = static_cast<qsizetype>(height) * channels;
    if (at + 2 * rows > bytes.size()) truncated();
    std::vector<qsizetype> rowBytes(static_cast<std::size_t>(rows));
    for (qsizetype r = 0; r < rows; ++r) rowBytes[static_cast<std::size_t>(r)] = bigEndian(bytes, at + 2 * r, 2);
    at += 2 * rows;

    QImage image(width, height, QImage::Format_RGBA64);
    if (image.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    if (channels < 4) image.fill(Qt::black);  // opaque: alpha 65535 wherever no channel writes it
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 2);
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            const qsizetype size = rowBytes[static_cast<std::size_t>(c) * height + y];
            if (at + size > bytes.size()) truncated();
            const qsizetype end = at + size;
            if (unpackRow(bytes, at, end, row.data(), static_cast<qsizetype>(row.size())) > end) truncated();
            at = end;
            if (c >= 4) continue;  // further channels (spot colours, masks) are not part of the picture
            auto* out = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[4 * x + c] = static_cast<std::uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
        }
    }
    return image;
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    const bool deep = isDeep(image.bytes);
    if (deep && hasPackedComposite(image.bytes)) {
        try {
            return packedDeepPsd(image.bytes, header.size().width(), header.size().height());
        } catch (const std::bad_alloc&) {
            throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
        }
    }
    return stbDecode(StbFormat::psd, image.bytes, header.size(), deep);
}

}  // namespace

ImageFormat psdFormat() { return stbImageFormat(QStringLiteral("PSD"), {QStringLiteral("psd")}, &probe, &header, &decode); }

}  // namespace corvane
