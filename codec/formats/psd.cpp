// PSD: the flattened composite Photoshop saves beside the layers, grey or
// RGB, 8 or 16 bits per channel, raw or PackBits, read here. Photoshop mattes
// a translucent composite against white; it is un-matted, the same way for
// every depth and compression, so the colour under the alpha is the artist's.

#include "codec/codec_error.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/image_format.h"

#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr qsizetype kHeaderBytes = 26;
constexpr int kGreyMode = 1;
constexpr int kRgbMode = 3;

[[noreturn]] void truncated() { throw CodecError(QString(), QStringLiteral("truncated or corrupt image")); }
[[noreturn]] void corrupt(const QString& reason) {
    throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + reason);
}

std::uint32_t field(QByteArrayView bytes, qsizetype at, int size) {
    const auto value = bytes::be(bytes, at, size);
    if (!value) truncated();
    return static_cast<std::uint32_t>(*value);
}

struct Layout {
    int channels = 0;  ///< in the file
    int width = 0;
    int height = 0;
    int depth = 8;
    int mode = kRgbMode;
    qsizetype imageData = 0;  ///< where the compression field of the composite is

    int colours() const { return mode == kGreyMode ? 1 : 3; }
    bool hasAlpha() const { return channels > colours(); }
    int pictureChannels() const { return colours() + (hasAlpha() ? 1 : 0); }  // spot colours and masks are left out
};

Layout layoutOf(QByteArrayView bytes) {
    if (bytes.size() < kHeaderBytes) truncated();
    Layout layout;
    if (field(bytes, 4, 2) != 1) corrupt(QStringLiteral("a PSD of an unknown version (large documents are saved as PSB)"));
    layout.channels = static_cast<int>(field(bytes, 12, 2));
    const std::uint32_t height = field(bytes, 14, 4);
    const std::uint32_t width = field(bytes, 18, 4);
    layout.depth = static_cast<int>(field(bytes, 22, 2));
    layout.mode = static_cast<int>(field(bytes, 24, 2));
    if (layout.mode != kGreyMode && layout.mode != kRgbMode) {
        corrupt(QStringLiteral("a PSD in colour mode %1; save it as RGB or greyscale").arg(layout.mode));
    }
    if (layout.depth != 8 && layout.depth != 16) corrupt(QStringLiteral("a PSD of %1 bits per channel").arg(layout.depth));
    if (layout.channels < layout.colours() || layout.channels > 56) {
        corrupt(QStringLiteral("a PSD with %1 channels").arg(layout.channels));
    }
    // Sides beyond what the header field can mean are damage, not a size to check.
    if (width == 0 || height == 0 || width > 300000 || height > 300000) corrupt(QStringLiteral("no valid size in its header"));
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    qsizetype at = kHeaderBytes;
    for (int section = 0; section < 3; ++section) {  // colour mode data, image resources, layers
        at += 4 + static_cast<qsizetype>(field(bytes, at, 4));
    }
    layout.imageData = at;
    return layout;
}

bool probe(const EncodedImage& image) { return image.bytes.startsWith("8BPS"); }

// The RGBA picture at the file's depth, and the RGBA16 copy a 16-bit source keeps.
ImageHeader header(const EncodedImage& image) {
    const Layout layout = layoutOf(image.bytes);
    ImageHeader header;
    header.width = layout.width;
    header.height = layout.height;
    header.decoderBytesPerPixel = layout.depth == 16 ? 8 + 8 : 4;
    return header;
}

// Each channel's rows, one after the other: a row of width samples at the
// file's depth, raw or PackBits. At least one byte a row when packed.
bool isShort(QByteArrayView file) {
    try {
        const Layout layout = layoutOf(file);
        const auto compression = bytes::be(file, layout.imageData, 2);
        if (!compression) return true;
        const bytes::Size rows = static_cast<bytes::Size>(layout.height) * static_cast<bytes::Size>(layout.channels);
        const bytes::Size start = static_cast<bytes::Size>(layout.imageData) + 2;
        if (*compression == 0) {
            return bytes::sizeOf(file) < start + rows * static_cast<bytes::Size>(layout.width) * (layout.depth / 8);
        }
        if (*compression == 1) return bytes::sizeOf(file) < start + rows * 2 + rows;
        return false;
    } catch (const CodecError&) {
        return false;  // the decode says what is wrong
    }
}

// Unpacks one PackBits row of `size` bytes from bytes[at, end) into out.
void unpackRow(QByteArrayView bytes, qsizetype at, qsizetype end, std::uint8_t* out, qsizetype size) {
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
}

// The colour under a white matte: stored m = c·a + max·(1 − a), so
// c = max + (m − max) · max / a, rounded to nearest and kept in range.
template <class Sample>
Sample unmatted(std::uint32_t stored, std::uint32_t alpha, std::uint32_t max) {
    if (alpha == 0 || alpha == max) return static_cast<Sample>(stored);
    const std::int64_t below = static_cast<std::int64_t>(max) - stored;  // m − max ≤ 0
    const std::int64_t lifted = (below * max + alpha / 2) / alpha;       // rounded half up of |m − max| · max / a
    return static_cast<Sample>(std::max<std::int64_t>(0, static_cast<std::int64_t>(max) - lifted));
}

template <class Sample>
void unmatte(QImage& image, std::uint32_t max) {
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<Sample*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            for (int c = 0; c < 3; ++c) pixel[c] = unmatted<Sample>(pixel[c], pixel[3], max);
        }
    }
}

QImage decode(const EncodedImage& image, const ImageHeader&, std::uint64_t) {
    const QByteArray& bytes = image.bytes;
    const Layout layout = layoutOf(bytes);
    const auto compression = field(bytes, layout.imageData, 2);
    if (compression > 1) corrupt(QStringLiteral("a PSD composite compressed with ZIP"));
    const bool deep = layout.depth == 16;
    const qsizetype rowBytes = static_cast<qsizetype>(layout.width) * (deep ? 2 : 1);
    const qsizetype rows = static_cast<qsizetype>(layout.height) * layout.channels;
    qsizetype at = layout.imageData + 2;
    std::vector<qsizetype> packedRowBytes;
    if (compression == 1) {  // one byte count per row of every channel, then the rows
        if (at + 2 * rows > bytes.size()) truncated();
        packedRowBytes.resize(static_cast<std::size_t>(rows));
        for (qsizetype r = 0; r < rows; ++r) packedRowBytes[static_cast<std::size_t>(r)] = field(bytes, at + 2 * r, 2);
        at += 2 * rows;
    }

    QImage picture(layout.width, layout.height, deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (picture.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    picture.fill(Qt::black);  // opaque black wherever no channel writes
    std::vector<std::uint8_t> unpacked(static_cast<std::size_t>(rowBytes));
    for (int c = 0; c < layout.pictureChannels(); ++c) {
        // Grey fills red, green and blue; the last picture channel is the alpha.
        const bool alpha = layout.hasAlpha() && c == layout.pictureChannels() - 1;
        for (int y = 0; y < layout.height; ++y) {
            const std::uint8_t* row = nullptr;
            if (compression == 1) {
                const qsizetype size = packedRowBytes[static_cast<std::size_t>(c) * layout.height + y];
                if (at + size > bytes.size()) truncated();
                unpackRow(bytes, at, at + size, unpacked.data(), rowBytes);
                row = unpacked.data();
                at += size;
            } else {
                if (at + rowBytes > bytes.size()) truncated();
                row = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
                at += rowBytes;
            }
            const int first = alpha ? 3 : (layout.mode == kGreyMode ? 0 : c);
            const int last = alpha ? 3 : (layout.mode == kGreyMode ? 2 : c);
            if (deep) {
                auto* out = reinterpret_cast<std::uint16_t*>(picture.scanLine(y));
                for (int x = 0; x < layout.width; ++x) {
                    const auto v = static_cast<std::uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
                    for (int k = first; k <= last; ++k) out[4 * x + k] = v;
                }
            } else {
                std::uint8_t* out = picture.scanLine(y);
                for (int x = 0; x < layout.width; ++x) {
                    for (int k = first; k <= last; ++k) out[4 * x + k] = row[x];
                }
            }
        }
    }
    if (layout.hasAlpha()) {
        if (deep) {
            unmatte<std::uint16_t>(picture, 65535);
        } else {
            unmatte<std::uint8_t>(picture, 255);
        }
    }
    return picture;
}

}  // namespace

ImageFormat psdFormat() {
    ImageFormat format;
    format.name = QStringLiteral("PSD");
    format.extensions = {QStringLiteral("psd")};
    format.decoder = ImageDecoderKind::own;
    format.probe = &probe;
    format.readHeader = &header;
    format.isShort = &isShort;
    format.decode = &decode;
    return format;
}

}  // namespace corvane
