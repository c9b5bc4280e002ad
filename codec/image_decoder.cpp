#include "codec/image_decoder.h"

#include "codec/codec_error.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace corvane {

namespace {

// Qt's own default allocation limit; a decode never lowers it.
constexpr int kQtDefaultAllocationLimitMb = 128;
// Qt's widest pixel format (four 32-bit floats), assumed when the reader
// cannot tell its format before decoding.
constexpr int kWidestBytesPerPixel = 16;

// Bytes per pixel of the buffer the decoder fills. Narrow formats count as 4:
// some decoders widen an indexed or grey image to 32 bits while reading.
int decoderBytesPerPixel(QImage::Format format) {
    if (format == QImage::Format_Invalid) return kWidestBytesPerPixel;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return std::max(4, (bits + 7) / 8);
}

// The allocation limit is process-wide, so a decode sets it and reads under
// one lock; otherwise two decodes could each read with the other's limit.
std::mutex& allocationLimitMutex() {
    static std::mutex mutex;
    return mutex;
}

int allocationLimitMb(std::uint64_t decoderBytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    const std::uint64_t mb = decoderBytes / mebibyte + 1;
    return static_cast<int>(std::clamp<std::uint64_t>(mb, kQtDefaultAllocationLimitMb, INT_MAX));
}

DecodedImage decodeDevice(QIODevice& device, const QString& path, const MemoryBudget& budget) {
    QImageReader reader(&device);
    // The bytes decide the format, as for a source read from memory: a file
    // whose name lies about its type still decodes.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) throw CodecError(path, QStringLiteral("unsupported or corrupt image"));

    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        throw CodecError(path, QStringLiteral("unsupported or corrupt image: no valid size in its header"));
    }
    const auto width = static_cast<std::uint64_t>(size.width());
    const auto height = static_cast<std::uint64_t>(size.height());
    const int decoderBpp = decoderBytesPerPixel(reader.imageFormat());
    const std::uint64_t needed = bakeMemoryNeeded(width, height, decoderBpp, budget.keptBytesPerPixel);
    if (needed > budget.availableBytes) {
        throw CodecError(path, QStringLiteral("image too large to bake: %1 × %2 px needs %3, %4 available")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(byteCountText(needed, Rounding::up),
                                        byteCountText(budget.availableBytes, Rounding::down)));
    }

    QImage frame;
    {
        const std::lock_guard lock(allocationLimitMutex());
        // Qt's default limit (128 MB) would refuse an 8K texture that bakes fine.
        QImageReader::setAllocationLimit(allocationLimitMb(width * height * decoderBpp));
        frame = reader.read();  // the first frame; later frames of an animation are ignored
    }
    if (frame.isNull()) throw CodecError(path, reader.errorString());

    const QImage rgba = std::move(frame).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull()) throw CodecError(path, QStringLiteral("out of memory converting the image to RGBA8"));

    const int w = rgba.width();
    const int h = rgba.height();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    ArrayBuilder<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(bytes.data() + rowBytes * static_cast<std::size_t>(y), rgba.constScanLine(y), rowBytes);
    }
    return DecodedImage{w, h, std::move(bytes).finish()};
}

}  // namespace

DecodedImage decodeImageFile(const QString& path, const MemoryBudget& budget) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw CodecError(path, file.errorString());
    return decodeDevice(file, path, budget);
}

DecodedImage decodeImageBytes(const QByteArray& bytes, const MemoryBudget& budget) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(buffer, QString(), budget);
}

}  // namespace corvane
