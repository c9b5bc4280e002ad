#include "codec/image_decoder.h"

#include "codec/codec_error.h"
#include "codec/formats/image_format.h"
#include "codec/formats/qt_reader.h"
#include "codec/image_formats.h"
#include "codec/writers/png_writer.h"
#include "codec/premultiply.h"
#include "codec/source_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace corvane {

namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason) { throw CodecError(path, reason); }

void refuseUnwritableSize(const QString& path, qint64 width, qint64 height) {
    if (width <= kMaxPngSide && height <= kMaxPngSide) return;
    refuse(path, QStringLiteral("image too large: %1 × %2 px; maps can be at most %3 px on a side")
                     .arg(width)
                     .arg(height)
                     .arg(kMaxPngSide));
}

void refuseOverBudget(const QString& path, qint64 width, qint64 height, int decoderBpp, const MemoryBudget& budget) {
    const std::uint64_t needed = bakeMemoryNeeded(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                                  static_cast<std::uint64_t>(decoderBpp), budget.keptBytesPerPixel,
                                                  budget.writeBytesPerPixel);
    if (needed <= budget.availableBytes) return;
    refuse(path, QStringLiteral("image too large to bake: %1 × %2 px needs %3, %4 available")
                     .arg(width)
                     .arg(height)
                     .arg(byteCountText(needed, Rounding::up), byteCountText(budget.availableBytes, Rounding::down)));
}

// The decoder's buffer for a source whose size is unknown before reading:
// what the budget leaves once the bake's own share per pixel is set aside.
std::uint64_t unknownSizeDecoderBytes(const MemoryBudget& budget) {
    const std::uint64_t perPixel = bakeMemoryNeeded(1, 1, kWidestBytesPerPixel, budget.keptBytesPerPixel, budget.writeBytesPerPixel);
    return budget.availableBytes / perPixel * kWidestBytesPerPixel;
}

DecodedImage fromFrame(const QImage& frame, const QString& path) {
    DecodedImage decoded{frame.width(), frame.height(), {}, {}};
    try {
        decoded.rgba = premultipliedRgba8(frame);
        if (hasSixteenBitChannels(frame.format())) decoded.rgba16 = premultipliedRgba16(frame);
    } catch (const std::bad_alloc&) {
        refuse(path, QStringLiteral("out of memory converting the image to RGBA8"));
    }
    return decoded;
}

// The one road of every source: its record, its header, the size and the
// memory it would take, the truncation check, the decode, then the same
// rules for every format.
DecodedImage decodeEncoded(const EncodedImage& encoded, const QString& path, const MemoryBudget& budget) {
    try {
        const ImageFormat* format = findImageFormat(encoded);
        // Say what would load: the user may simply have the wrong kind of file.
        if (!format) refuse(path, QStringLiteral("unsupported or corrupt image (formats read: %1)").arg(readableImageFormatNames()));
        if (!format->refusal.isEmpty()) refuse(path, format->refusal);

        const ImageHeader header = format->readHeader(encoded);
        std::uint64_t bufferBytes = 0;
        if (header.sizeKnown) {
            refuseUnwritableSize(path, header.width, header.height);
            refuseOverBudget(path, header.width, header.height, header.decoderBytesPerPixel, budget);
            if (format->isShort && format->isShort(encoded.bytes)) refuse(path, QStringLiteral("truncated or corrupt image"));
            bufferBytes = static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) *
                          static_cast<std::uint64_t>(header.decoderBytesPerPixel);
        } else {
            // Some readers (Qt plugins) learn the size only while decoding:
            // the memory at hand bounds what they may take instead.
            bufferBytes = unknownSizeDecoderBytes(budget);
        }

        if (format->decodeStraight && header.sizeKnown) {
            try {
                if (auto frame = format->decodeStraight(encoded, header)) {
                    return {frame->width, frame->height, std::move(frame->rgba), std::move(frame->rgba16)};
                }
            } catch (const std::bad_alloc&) {
                refuse(path, QStringLiteral("out of memory converting the image to RGBA8"));
            }
        }
        const QImage frame = format->decode(encoded, header, bufferBytes);
        refuseUnwritableSize(path, frame.width(), frame.height());
        refuseOverBudget(path, frame.width(), frame.height(), qtFrameBytesPerPixel(frame.format()), budget);
        return fromFrame(frame, path);
    } catch (const CodecError& e) {
        if (!e.path().isEmpty() || path.isEmpty()) throw;
        refuse(path, e.reason());
    }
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
    return decodeEncoded({std::move(bytes), QFileInfo(path).fileName()}, path, budget);
}

DecodedImage decodeImageBytes(const QByteArray& bytes, const MemoryBudget& budget, const QString& fileName) {
    return decodeEncoded({bytes, fileName}, QString(), budget);
}

std::optional<QSize> claimedImageSize(const QString& path) {
    constexpr qint64 kHeaderBytes = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return claimedImageSize(file.read(kHeaderBytes), QFileInfo(path).fileName());
}

std::optional<QSize> claimedImageSize(const QByteArray& start, const QString& fileName) {
    const EncodedImage encoded{start, fileName};
    try {
        const ImageFormat* format = findImageFormat(encoded);
        if (!format || !format->refusal.isEmpty()) return std::nullopt;
        const ImageHeader header = format->readHeader(encoded);
        if (!header.sizeKnown || header.width <= 0 || header.height <= 0 || header.width > kMaxPngSide ||
            header.height > kMaxPngSide) {
            return std::nullopt;
        }
        return header.size();
    } catch (...) {
        return std::nullopt;  // the decode will say what is wrong
    }
}

}  // namespace corvane
