// PNG, read with libpng straight into the premultiplied buffers the bake
// reads, row by row as the rows arrive; Qt's reader takes the files whose
// pixels or errors it decides otherwise: any libpng warning or error (Qt
// refuses some such files, reads others), and an eXIf chunk (Qt may turn the
// picture). libpng applies no gamma unless asked, as in Qt's reader, so gAMA,
// sRGB and iCCP leave the samples as stored.
//
// 16-bit grey or RGB with a tRNS colour key never goes to Qt: Qt 6.4 labels
// those frames RGBA64 but leaves the samples three (or one) to a pixel, so
// every pixel after the first is shifted and each row ends in memory never
// written. Those are read here in either road, the key expanded to alpha.

#include "codec/codec_error.h"
#include "codec/file_signatures.h"
#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"
#include "codec/premultiply.h"
#include "pipeline/parallel.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <vector>

namespace corvane {

namespace {

// Calls `chunk` with each chunk type before the first IDAT until it returns true.
template <class Chunk>
bool anyChunkBeforePixels(QByteArrayView file, Chunk chunk) {
    if (!file.startsWith(kPngSignature)) return false;
    qsizetype at = 8;
    while (true) {
        const auto length = bytes::be(file, at, 4);
        if (!length || at + 8 > file.size()) return false;
        const QByteArrayView type = file.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (chunk(type)) return true;
        at += 12 + static_cast<qsizetype>(*length);
    }
}

// True for 16-bit grey (colour type 0) or RGB (2) with a tRNS chunk.
bool hasSixteenBitColourKey(QByteArrayView file) {
    const auto depth = bytes::be(file, 24, 1), colourType = bytes::be(file, 25, 1);
    if (!depth || !colourType || *depth != 16 || (*colourType != 0 && *colourType != 2)) return false;
    return anyChunkBeforePixels(file, [](QByteArrayView type) { return type == "tRNS"; });
}

bool hasExif(QByteArrayView file) {
    return anyChunkBeforePixels(file, [](QByteArrayView type) { return type == "eXIf"; });
}

// Whether a chunk claims more bytes than the file has left: a cut or hostile
// file. Both readers (libpng here, and Qt's reader for the files that fall
// back to it) would allocate a text chunk's claim before finding it short.
bool chunkRunsPastTheEnd(QByteArrayView file) {
    // Without its header chunk the file is no PNG to measure; the readers say what it is.
    if (bytes::be(file, 8, 4) != 13u || file.size() < 16 || file.sliced(12, 4) != "IHDR") return false;
    qsizetype at = kPngSignature.size();
    while (at < file.size()) {
        const auto length = bytes::be(file, at, 4);
        if (!length || static_cast<bytes::Size>(file.size() - at) < 12 + *length) return true;
        if (file.sliced(at + 4, 4) == "IEND") return false;
        at += 12 + static_cast<qsizetype>(*length);
    }
    return false;
}

ImageHeader header(const EncodedImage& image) {
    // Before any reader sees the file, its header included.
    if (chunkRunsPastTheEnd(image.bytes)) throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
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
    bool warned = false;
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

void onWarning(png_structp png, png_const_charp) { static_cast<Reading*>(png_get_error_ptr(png))->warned = true; }

// Where the reader puts the pixels: R, G, B, A at the file's depth (8 bits
// for 1 to 8, 16 in the machine's byte order for 16). `finished(y)` runs once
// row y holds all its samples: as each row arrives, or, for an interlaced
// file, whose rows are complete only after the last pass, over all rows at
// the end, several at a time.
struct RowTarget {
    bool sixteenBits = false;
    std::vector<png_bytep> rows;
    std::function<void(std::size_t y)> finished;
};

// Everything between setjmp and the end touches only what was made before
// it (the target's rows), so a longjmp out of libpng leaves nothing half-built.
bool readRgba(Reading& reading, const ImageHeader& header, RowTarget& target) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, &onError, &onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    const auto width = static_cast<png_uint_32>(header.width), height = static_cast<png_uint_32>(header.height);
    png_set_read_fn(png, &reading, &readBytes);
    png_set_user_limits(png, width, height);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) {
        png_error(png, "its size changed while decoding");
    }
    const bool sixteen = png_get_bit_depth(png, info) == 16;
    if (sixteen != target.sixteenBits) png_error(png, "an unexpected depth");
    png_set_expand(png);  // palette to RGB, grey under 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, sixteen ? 0xffff : 0xff, PNG_FILLER_AFTER);  // only where no alpha came
    if (sixteen) png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * (sixteen ? 8 : 4)) png_error(png, "an unexpected layout");
    if (passes > 1) {
        png_read_image(png, target.rows.data());
        if (target.finished) parallelFor(height, 64, [&](std::size_t begin, std::size_t end) {
            for (std::size_t y = begin; y < end; ++y) target.finished(y);
        });
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, target.rows[y], nullptr);
            if (target.finished) target.finished(y);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

[[noreturn]] void refuseRead(const Reading& reading) {
    if (std::strcmp(reading.error, "truncated") == 0) throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
    throw CodecError(QString(), unsupportedOrCorrupt(QString::fromUtf8(reading.error)));
}

bool sixteenBitDepth(const EncodedImage& image) { return bytes::be(image.bytes, 24, 1) == 16u; }

std::optional<SourceFrame> decodeStraight(const EncodedImage& image, const ImageHeader& header) {
    if (hasExif(image.bytes)) return std::nullopt;
    const auto width = static_cast<std::size_t>(header.width), height = static_cast<std::size_t>(header.height);
    const bool sixteen = sixteenBitDepth(image);
    ArrayBuilder<std::uint8_t> rgba(width * height * 4);
    std::optional<ArrayBuilder<std::uint16_t>> rgba16;
    if (sixteen) rgba16.emplace(width * height * 4);

    RowTarget target;
    target.sixteenBits = sixteen;
    target.rows.resize(height);
    for (std::size_t y = 0; y < height; ++y) {
        target.rows[y] = sixteen ? reinterpret_cast<png_bytep>(rgba16->data() + y * width * 4) : rgba.data() + y * width * 4;
    }
    // By the rules of codec/premultiply.h: the 8-bit copy of a 16-bit source
    // reduces each straight sample first, then premultiplies at 8 bits.
    target.finished = [&](std::size_t y) {
        std::uint8_t* out = rgba.data() + y * width * 4;
        if (!sixteen) {
            for (std::size_t i = 0; i < width * 4; i += 4) {
                const unsigned a = out[i + 3];
                for (std::size_t c = 0; c < 3; ++c) out[i + c] = premultiplyChannel(out[i + c], a);
            }
            return;
        }
        std::uint16_t* wide = rgba16->data() + y * width * 4;
        for (std::size_t i = 0; i < width * 4; i += 4) {
            const std::uint16_t a = wide[i + 3];
            const std::uint8_t a8 = eightBitsOf(a);
            for (std::size_t c = 0; c < 3; ++c) {
                out[i + c] = premultiplyChannel(eightBitsOf(wide[i + c]), a8);
                wide[i + c] = premultiplyChannel16(wide[i + c], a);
            }
            out[i + 3] = a8;
        }
    };
    Reading reading{image.bytes};
    if (!readRgba(reading, header, target) || reading.warned) return std::nullopt;
    return SourceFrame{static_cast<int>(width), static_cast<int>(height), std::move(rgba).finish(),
                       sixteen ? std::move(*rgba16).finish() : Words()};
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t bufferBytes) {
    if (!hasSixteenBitColourKey(image.bytes)) return qtImageDecode(image, header, bufferBytes);
    QImage frame(header.size(), QImage::Format_RGBA64);
    if (frame.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    RowTarget target;
    target.sixteenBits = true;
    target.rows.resize(static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) target.rows[static_cast<std::size_t>(y)] = frame.scanLine(y);
    Reading reading{image.bytes};
    if (!readRgba(reading, header, target)) refuseRead(reading);
    return frame;
}

}  // namespace

ImageFormat pngFormat() {
    ImageFormat format = qtImageFormat(QStringLiteral("PNG"), {QStringLiteral("png")}, "png");
    format.readHeader = &header;
    format.decode = &decode;
    format.decodeStraight = &decodeStraight;
    return format;
}

}  // namespace corvane
