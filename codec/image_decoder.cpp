#include "codec/image_decoder.h"

#include "codec/codec_error.h"
#include "codec/image_formats.h"
#include "codec/payload_size.h"
#include "codec/png_encoder.h"
#include "codec/premultiply.h"
#include "codec/source_file.h"
#include "codec/stb_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// Qt's own default allocation limit; a decode never lowers it.
constexpr int kQtDefaultAllocationLimitMb = 128;
// Qt's widest pixel format (four 32-bit floats), assumed when the reader
// cannot tell its format before decoding.
constexpr int kWidestBytesPerPixel = 16;

// The RGBA16 copy a source with 16 bits per channel keeps for its bake.
constexpr int kSixteenBitSourceBytesPerPixel = 8;

// Bytes per pixel of the buffer the decoder fills. Narrow formats count as 4:
// some decoders widen an indexed or grey image to 32 bits while reading.
// Formats of 16 bits per channel count their RGBA16 copy too.
int decoderBytesPerPixel(QImage::Format format) {
    if (format == QImage::Format_Invalid) return kWidestBytesPerPixel + kSixteenBitSourceBytesPerPixel;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const int deepCopy = hasSixteenBitChannels(format) ? kSixteenBitSourceBytesPerPixel : 0;
    return std::max(4, (bits + 7) / 8) + deepCopy;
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

[[noreturn]] void refuse(const QString& path, const QString& reason) { throw CodecError(path, reason); }

const QString kTruncated = QStringLiteral("truncated or corrupt image");

// Decoders report damage they read past (libjpeg's "Premature end of JPEG
// file", TIFF's warnings) only through Qt's message handler. While a decode
// runs, the messages of its own thread are collected here instead of
// printed; other threads' messages pass on as before.
struct DecoderMessage {
    QtMsgType type;
    QString text;
};
thread_local std::vector<DecoderMessage>* decoderMessages = nullptr;
std::atomic<QtMessageHandler> previousHandler = nullptr;  // read by every thread that logs meanwhile

void collectDecoderMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (decoderMessages) {
        decoderMessages->push_back({type, message});
    } else if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
    } else {
        qt_message_output(type, context, message);  // Qt's own default
    }
}

// Collects this thread's decoder messages while it lives. Decodes hold the
// allocation lock, so only one collector is installed at a time.
class DecoderMessages {
public:
    DecoderMessages() {
        previousHandler = qInstallMessageHandler(collectDecoderMessages);
        decoderMessages = &messages_;
    }
    ~DecoderMessages() {
        decoderMessages = nullptr;
        qInstallMessageHandler(previousHandler.load());
    }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // Warnings: libpng's come as information (they concern ancillary chunks
    // such as colour profiles; damaged pixels fail its read by themselves).
    std::optional<QString> damage() const {
        for (const DecoderMessage& message : messages_) {
            if (message.type == QtWarningMsg || message.type == QtCriticalMsg) return message.text;
        }
        return std::nullopt;
    }

private:
    std::vector<DecoderMessage> messages_;
};

void refuseUnwritableSize(const QString& path, qint64 width, qint64 height) {
    if (width <= kMaxPngSide && height <= kMaxPngSide) return;
    refuse(path, QStringLiteral("image too large: %1 × %2 px; maps can be at most %3 px on a side")
                     .arg(width)
                     .arg(height)
                     .arg(kMaxPngSide));
}

void refuseOverBudget(const QString& path, qint64 width, qint64 height, int decoderBpp, const MemoryBudget& budget) {
    const std::uint64_t needed = bakeMemoryNeeded(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                                  static_cast<std::uint64_t>(decoderBpp), budget.keptBytesPerPixel);
    if (needed <= budget.availableBytes) return;
    refuse(path, QStringLiteral("image too large to bake: %1 × %2 px needs %3, %4 available")
                     .arg(width)
                     .arg(height)
                     .arg(byteCountText(needed, Rounding::up), byteCountText(budget.availableBytes, Rounding::down)));
}

// The decoder's buffer for a source whose size is unknown before reading:
// what the budget leaves once the bake's own share per pixel is set aside.
std::uint64_t unknownSizeDecoderBytes(const MemoryBudget& budget) {
    const std::uint64_t perPixel = bakeMemoryNeeded(1, 1, kWidestBytesPerPixel, budget.keptBytesPerPixel);
    return budget.availableBytes / perPixel * kWidestBytesPerPixel;
}

DecodedImage fromFrame(QImage frame, const QString& path);

// The formats stb_image reads (see stb_decoder.h), checked from their header
// with the same refusals as Qt's before a pixel buffer exists.
DecodedImage decodeWithStb(const StbSource& source, const QString& path, const MemoryBudget& budget) {
    refuseUnwritableSize(path, source.size.width(), source.size.height());
    refuseOverBudget(path, source.size.width(), source.size.height(), source.decoderBytesPerPixel, budget);
    try {
        return fromFrame(decodeStbSource(source), path);
    } catch (const CodecError& e) {
        refuse(path, e.reason());
    }
}

std::optional<StbSource> stbSourceOf(const QByteArray& encoded, const QString& path, const QString& fileName) {
    try {
        return findStbSource(encoded, fileName);
    } catch (const CodecError& e) {
        refuse(path, e.reason());
    }
}

DecodedImage decodeEncoded(const QByteArray& encoded, const QString& path, const QString& fileName, const MemoryBudget& budget) {
    if (const auto stb = stbSourceOf(encoded, path, fileName)) return decodeWithStb(*stb, path, budget);

    QBuffer device;
    device.setData(encoded);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // The bytes decide the format, as for a source read from memory: a file
    // whose name lies about its type still decodes.
    reader.setDecideFormatFromContent(true);
    // JPEG and TIFF sources with an EXIF orientation come out turned as image
    // viewers show them.
    reader.setAutoTransform(true);

    QImage frame;
    {
        const std::lock_guard lock(allocationLimitMutex());
        const DecoderMessages messages;
        // Say what would load: the user may simply have the wrong kind of file.
        if (!reader.canRead()) {
            refuse(path, QStringLiteral("unsupported or corrupt image (formats read: %1)").arg(readableImageFormatNames()));
        }
        const QByteArray format = reader.format();
        // A drawing has no pixels of its own, and rendering one has no bound
        // in time (nested references) or size.
        if (format == "svg" || format == "svgz") refuse(path, QStringLiteral("vector images are not supported; export a raster image"));

        // Rows stored from the top are announced with a negative height.
        const QSize claimed = reader.size();
        const qint64 width = claimed.width();
        const qint64 height = std::abs(static_cast<qint64>(claimed.height()));
        const bool sizeKnown = claimed.isValid() || (width > 0 && height > 0);
        std::uint64_t decoderBytes = 0;
        if (sizeKnown) {
            if (width == 0 || height == 0) refuse(path, QStringLiteral("unsupported or corrupt image: no valid size in its header"));
            refuseUnwritableSize(path, width, height);
            // Turning the picture upright makes a second buffer of its size.
            const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
            const int decoderBpp = decoderBytesPerPixel(reader.imageFormat()) * (turned ? 2 : 1);
            refuseOverBudget(path, width, height, decoderBpp, budget);
            if (payloadIsShort(format, encoded)) refuse(path, kTruncated);
            decoderBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                           static_cast<std::uint64_t>(decoderBpp);
        } else {
            // Some readers (MNG) learn the size only while decoding: the
            // allocation limit bounds what they may take instead.
            decoderBytes = unknownSizeDecoderBytes(budget);
        }
        // Qt's default limit (128 MB) would refuse an 8K texture that bakes fine.
        QImageReader::setAllocationLimit(allocationLimitMb(decoderBytes));
        frame = reader.read();  // the first frame; later frames of an animation are ignored
        if (frame.isNull()) {
            refuse(path, !sizeKnown ? QStringLiteral("unsupported or corrupt image: ") + reader.errorString()
                             : reader.errorString());
        }
        if (const auto damage = messages.damage()) refuse(path, kTruncated + QStringLiteral(" (") + *damage + u')');
    }
    refuseUnwritableSize(path, frame.width(), frame.height());
    refuseOverBudget(path, frame.width(), frame.height(), decoderBytesPerPixel(frame.format()), budget);
    return fromFrame(std::move(frame), path);
}

DecodedImage fromFrame(QImage frame, const QString& path) {
    DecodedImage decoded{frame.width(), frame.height(), {}, {}};
    try {
        decoded.rgba = premultipliedRgba8(frame);
        if (hasSixteenBitChannels(frame.format())) decoded.rgba16 = premultipliedRgba16(frame);
    } catch (const std::bad_alloc&) {
        refuse(path, QStringLiteral("out of memory converting the image to RGBA8"));
    }
    return decoded;
}

}  // namespace

DecodedImage decodeImageFile(const QString& path, const MemoryBudget& budget) {
    // Read whole: the checks before decoding compare the header with the bytes present.
    QByteArray bytes;
    try {
        bytes = readSourceFile(path);
    } catch (const CodecError& e) {
        refuse(path, e.reason());
    }
    return decodeEncoded(bytes, path, QFileInfo(path).fileName(), budget);
}

DecodedImage decodeImageBytes(const QByteArray& bytes, const MemoryBudget& budget, const QString& fileName) {
    return decodeEncoded(bytes, QString(), fileName, budget);
}

}  // namespace corvane
