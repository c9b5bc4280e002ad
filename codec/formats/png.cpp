// PNG, read by Qt's reader (libpng underneath), except 16-bit grey or RGB
// with a tRNS colour key: Qt 6.4 labels those frames RGBA64 but leaves the
// samples three (or one) to a pixel, so every pixel after the first is
// shifted and each row ends in memory never written. Those are read with
// libpng here, the key expanded to alpha.

#include "codec/codec_error.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

// True for 16-bit grey (colour type 0) or RGB (2) with a tRNS chunk.
bool hasSixteenBitColourKey(QByteArrayView file) {
    if (!file.startsWith(QByteArrayView(kSignature, 8))) return false;
    const auto depth = bytes::be(file, 24, 1), colourType = bytes::be(file, 25, 1);
    if (!depth || !colourType || *depth != 16 || (*colourType != 0 && *colourType != 2)) return false;
    qsizetype at = 8;
    while (true) {
        const auto length = bytes::be(file, at, 4);
        if (!length || at + 8 > file.size()) return false;
        const QByteArrayView type = file.sliced(at + 4, 4);
        if (type == "tRNS") return true;
        if (type == "IDAT" || type == "IEND") return false;
        at += 12 + static_cast<qsizetype>(*length);
    }
}

ImageHeader header(const EncodedImage& image) {
    if (!hasSixteenBitColourKey(image.bytes)) return qtImageHeader(image);
    ImageHeader header;
    header.width = static_cast<qint64>(*bytes::be(image.bytes, 16, 4));
    header.height = static_cast<qint64>(*bytes::be(image.bytes, 20, 4));
    if (header.width == 0 || header.height == 0) {
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: no valid size in its header"));
    }
    header.decoderBytesPerPixel = 8 + kSixteenBitSourceBytesPerPixel;
    return header;
}

struct Reading {
    const QByteArray& bytes;
    qsizetype position = 0;
    char error[200] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto& reading = *static_cast<Reading*>(png_get_io_ptr(png));
    if (count > static_cast<png_size_t>(reading.bytes.size() - reading.position)) png_error(png, "truncated");
    std::memcpy(out, reading.bytes.constData() + reading.position, count);
    reading.position += static_cast<qsizetype>(count);
}

void onError(png_structp png, png_const_charp message) {
    auto& reading = *static_cast<Reading*>(png_get_error_ptr(png));
    std::strncpy(reading.error, message, sizeof reading.error - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The whole read between setjmp and its end touches only what was made
// before it (the frame and its row pointers), so a longjmp out of libpng
// leaves nothing half-built.
bool readKeyed(Reading& reading, QImage& frame, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, &onError, &onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &reading, &readBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(frame.width()), static_cast<png_uint_32>(frame.height()));
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(frame.width()) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(frame.height())) {
        png_error(png, "its size changed while decoding");
    }
    png_set_tRNS_to_alpha(png);  // the key becomes alpha 0, every other pixel alpha 65535
    png_set_gray_to_rgb(png);
    png_set_swap(png);           // the machine's byte order, as RGBA64 holds it
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(frame.width()) * 8) png_error(png, "an unexpected layout");
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t bufferBytes) {
    if (!hasSixteenBitColourKey(image.bytes)) return qtImageDecode(image, header, bufferBytes);
    QImage frame(header.size(), QImage::Format_RGBA64);
    if (frame.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) rows[static_cast<std::size_t>(y)] = frame.scanLine(y);
    Reading reading{image.bytes};
    if (!readKeyed(reading, frame, rows)) {
        if (std::strcmp(reading.error, "truncated") == 0) throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
        throw CodecError(QString(), unsupportedOrCorrupt(QString::fromUtf8(reading.error)));
    }
    return frame;
}

}  // namespace

ImageFormat pngFormat() {
    ImageFormat format = qtImageFormat(QStringLiteral("PNG"), {QStringLiteral("png")}, "png");
    format.readHeader = &header;
    format.decode = &decode;
    return format;
}

}  // namespace corvane
