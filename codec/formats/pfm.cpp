// PFM (portable float map): grey ("Pf") or colour ("PF") 32-bit floats,
// either byte order (a negative scale is little-endian), rows stored from
// the bottom as the format says. Read here: a text header and raw floats.

#include "codec/codec_error.h"
#include "codec/formats/image_format.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

namespace corvane {

namespace {

struct PfmLayout {
    int channels = 3;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool littleEndian = true;
    qsizetype dataStart = 0;
};

bool probe(const EncodedImage& image) {
    const QByteArray& b = image.bytes;
    return b.size() >= 3 && b[0] == 'P' && (b[1] == 'F' || b[1] == 'f') && std::isspace(static_cast<unsigned char>(b[2]));
}

std::optional<PfmLayout> layoutOf(QByteArrayView bytes) {
    PfmLayout layout;
    layout.channels = bytes[1] == 'F' ? 3 : 1;
    qsizetype at = 2;
    // A token of at most 64 characters after white space.
    const auto token = [&]() -> std::optional<QByteArray> {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        const qsizetype start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])) && at - start < 64) ++at;
        if (at == start || at == bytes.size()) return std::nullopt;
        return bytes.sliced(start, at - start).toByteArray();
    };
    const auto width = token(), height = token(), scale = token();
    if (!width || !height || !scale) return std::nullopt;
    bool okWidth = false, okHeight = false, okScale = false;
    layout.width = width->toULongLong(&okWidth);
    layout.height = height->toULongLong(&okHeight);
    const double factor = scale->toDouble(&okScale);
    if (!okWidth || !okHeight || !okScale || factor == 0 || !std::isfinite(factor)) return std::nullopt;
    layout.littleEndian = factor < 0;
    layout.dataStart = at + 1;  // one white-space character ends the header
    return layout;
}

PfmLayout readLayout(QByteArrayView bytes) {
    const std::optional<PfmLayout> layout = layoutOf(bytes);
    if (!layout) throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: a PFM header that cannot be read"));
    if (layout->width == 0 || layout->height == 0) {
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: no valid size in its header"));
    }
    return *layout;
}

// Four floats a pixel, the frame the samples fill.
ImageHeader header(const EncodedImage& image) {
    const PfmLayout layout = readLayout(image.bytes);
    ImageHeader header;
    // Sides past 2^31 are refused as too large by the caller; kept from overflowing here.
    header.width = static_cast<qint64>(std::min<std::uint64_t>(layout.width, 1ull << 40));
    header.height = static_cast<qint64>(std::min<std::uint64_t>(layout.height, 1ull << 40));
    header.decoderBytesPerPixel = 16;
    return header;
}

bool isShort(QByteArrayView file) {
    const std::optional<PfmLayout> layout = layoutOf(file);
    if (!layout) return false;  // the header reader says what is wrong
    const std::uint64_t samples = layout->width * layout->height * static_cast<std::uint64_t>(layout->channels);
    return static_cast<std::uint64_t>(file.size() - std::min(file.size(), layout->dataStart)) < samples * 4;
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t) {
    const PfmLayout layout = readLayout(image.bytes);
    QImage frame(header.size(), QImage::Format_RGBX32FPx4);
    if (frame.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    const bool swap = layout.littleEndian != (std::endian::native == std::endian::little);
    const char* data = image.bytes.constData() + layout.dataStart;
    const auto width = static_cast<std::size_t>(frame.width());
    for (int row = 0; row < frame.height(); ++row) {
        const char* in = data + static_cast<std::size_t>(row) * width * layout.channels * 4;
        auto* out = reinterpret_cast<float*>(frame.scanLine(frame.height() - 1 - row));  // stored from the bottom
        for (std::size_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::uint32_t bits;
                std::memcpy(&bits, in + (x * layout.channels + (layout.channels == 3 ? c : 0)) * 4, 4);
                if (swap) bits = __builtin_bswap32(bits);
                std::memcpy(&out[4 * x + c], &bits, 4);
            }
            out[4 * x + 3] = 1.0f;
        }
    }
    return frame;
}

}  // namespace

ImageFormat pfmFormat() {
    ImageFormat format;
    format.name = QStringLiteral("PFM");
    format.extensions = {QStringLiteral("pfm")};
    format.mimeTypes = {QStringLiteral("image/x-portable-floatmap")};
    format.decoder = ImageDecoderKind::own;
    format.probe = &probe;
    format.readHeader = &header;
    format.isShort = &isShort;
    format.decode = &decode;
    return format;
}

}  // namespace corvane
