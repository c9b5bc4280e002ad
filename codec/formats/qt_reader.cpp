#include "codec/formats/qt_reader.h"

#include "codec/codec_error.h"
#include "codec/image_formats.h"
#include "codec/premultiply.h"

#include <QBuffer>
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

// A reader on the bytes, under the allocation lock, with this thread's
// decoder messages collected while it lives. Only one is alive at a time.
class QtReading {
public:
    explicit QtReading(const QByteArray& bytes) : lock_(allocationLimitMutex()) {
        previousHandler = qInstallMessageHandler(collectDecoderMessages);
        decoderMessages = &messages_;
        device_.setData(bytes);
        device_.open(QIODevice::ReadOnly);
        reader_.setDevice(&device_);
        // The bytes decide the format, as for a source read from memory: a
        // file whose name lies about its type still decodes.
        reader_.setDecideFormatFromContent(true);
        // JPEG and TIFF sources with an EXIF orientation come out turned as
        // image viewers show them.
        reader_.setAutoTransform(true);
    }
    ~QtReading() {
        reader_.setDevice(nullptr);
        decoderMessages = nullptr;
        qInstallMessageHandler(previousHandler.load());
    }
    QtReading(const QtReading&) = delete;
    QtReading& operator=(const QtReading&) = delete;

    QImageReader& reader() { return reader_; }

    // Warnings: libpng's come as information (they concern ancillary chunks
    // such as colour profiles; damaged pixels fail its read by themselves).
    std::optional<QString> damage() const {
        for (const DecoderMessage& message : messages_) {
            if (message.type == QtWarningMsg || message.type == QtCriticalMsg) return message.text;
        }
        return std::nullopt;
    }

private:
    std::lock_guard<std::mutex> lock_;
    std::vector<DecoderMessage> messages_;
    QBuffer device_;
    QImageReader reader_;
};

[[noreturn]] void refuse(const QString& reason) { throw CodecError(QString(), reason); }

}  // namespace

QString unsupportedOrCorrupt(const QString& detail) {
    return QStringLiteral("unsupported or corrupt image (%1; formats read: %2)").arg(detail, readableImageFormatNames());
}

int qtFrameBytesPerPixel(QImage::Format format) {
    // Narrow formats count as 4: some decoders widen an indexed or grey image
    // to 32 bits while reading.
    if (format == QImage::Format_Invalid) return kWidestBytesPerPixel + kSixteenBitSourceBytesPerPixel;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const int deepCopy = hasSixteenBitChannels(format) ? kSixteenBitSourceBytesPerPixel : 0;
    return std::max(4, (bits + 7) / 8) + deepCopy;
}

QByteArray qtDetectedFormat(const QByteArray& bytes) {
    QtReading reading(bytes);
    if (!reading.reader().canRead()) return {};
    return reading.reader().format();
}

ImageHeader qtImageHeader(const EncodedImage& image) {
    QtReading reading(image.bytes);
    QImageReader& reader = reading.reader();
    // Rows stored from the top are announced with a negative height.
    const QSize claimed = reader.size();
    ImageHeader header;
    header.width = claimed.width();
    header.height = std::abs(static_cast<qint64>(claimed.height()));
    header.sizeKnown = claimed.isValid() || (header.width > 0 && header.height > 0);
    if (!header.sizeKnown) {
        header.width = header.height = 0;
        return header;
    }
    if (header.width == 0 || header.height == 0) refuse(QStringLiteral("unsupported or corrupt image: no valid size in its header"));
    // Turning the picture upright makes a second buffer of its size.
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    header.decoderBytesPerPixel = qtFrameBytesPerPixel(reader.imageFormat()) * (turned ? 2 : 1);
    return header;
}

QImage qtImageDecode(const EncodedImage& image, const ImageHeader&, std::uint64_t bufferBytes) {
    QtReading reading(image.bytes);
    QImageReader& reader = reading.reader();
    // Qt's default limit (128 MB) would refuse an 8K texture that bakes fine.
    QImageReader::setAllocationLimit(allocationLimitMb(bufferBytes));
    QImage frame = reader.read();  // the first frame; later frames of an animation are ignored
    // Qt's reason alone ("Unable to read image data") tells the user neither
    // that the file may be damaged nor what would load instead.
    if (frame.isNull()) refuse(unsupportedOrCorrupt(reader.errorString()));
    if (const auto damage = reading.damage()) refuse(QStringLiteral("truncated or corrupt image (") + *damage + u')');
    return frame;
}

ImageFormat qtImageFormat(QString name, QStringList extensions, QByteArray qtFormat, QList<QByteArray> aliases,
                          bool (*isShort)(QByteArrayView)) {
    ImageFormat format;
    format.name = std::move(name);
    format.extensions = std::move(extensions);
    format.decoder = ImageDecoderKind::qt;
    format.qtFormat = std::move(qtFormat);
    format.qtAliases = std::move(aliases);
    format.readHeader = &qtImageHeader;
    format.isShort = isShort;
    format.decode = &qtImageDecode;
    return format;
}

}  // namespace corvane
