#include "codec/premultiply.h"

#include "pipeline/parallel.h"

#include <QFloat16>

#include <algorithm>
#include <new>

namespace corvane {

namespace {

// Float formats (float TIFF), whose samples follow the float rule.
bool isFloat(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGBX16FPx4:
        case QImage::Format_RGBA16FPx4:
        case QImage::Format_RGBA16FPx4_Premultiplied:
        case QImage::Format_RGBX32FPx4:
        case QImage::Format_RGBA32FPx4:
        case QImage::Format_RGBA32FPx4_Premultiplied:
            return true;
        default:
            return false;
    }
}

bool isHalfFloat(QImage::Format format) {
    return format == QImage::Format_RGBX16FPx4 || format == QImage::Format_RGBA16FPx4 ||
           format == QImage::Format_RGBA16FPx4_Premultiplied;
}

// Formats with more than 8 bits in some channel: they are read at 16 bits
// and reduced, so that no channel is rounded twice.
bool isWide(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
        case QImage::Format_BGR30:
        case QImage::Format_A2BGR30_Premultiplied:
        case QImage::Format_RGB30:
        case QImage::Format_A2RGB30_Premultiplied:
            return true;
        default:
            return isFloat(format);
    }
}

bool isPremultiplied(const QImage& frame) {
    return frame.pixelFormat().premultiplied() == QPixelFormat::Premultiplied && frame.hasAlphaChannel();
}

QImage converted(const QImage& frame, QImage::Format format) {
    QImage image = frame.format() == format ? frame : frame.convertToFormat(format);
    if (image.isNull()) throw std::bad_alloc();
    return image;
}

// Rows in parallel: a 4096² source is 16 M pixels.
template <class Channel = std::uint8_t, class Row>
SharedArray<Channel> eachRow(const QImage& image, Row row) {
    const auto width = static_cast<std::size_t>(image.width());
    ArrayBuilder<Channel> bytes(width * 4 * static_cast<std::size_t>(image.height()));
    Channel* out = bytes.data();
    parallelFor(static_cast<std::size_t>(image.height()), 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) row(image.constScanLine(static_cast<int>(y)), width, out + y * width * 4);
    });
    return std::move(bytes).finish();
}

}  // namespace

bool hasSixteenBitChannels(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return true;
        default:
            return false;
    }
}

Words premultipliedRgba16(const QImage& frame) {
    const bool premultiplied = isPremultiplied(frame);
    const QImage wide = converted(frame, premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64);
    return eachRow<std::uint16_t>(wide, [premultiplied](const uchar* line, std::size_t width, std::uint16_t* out) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(line);
        if (premultiplied) {
            std::copy_n(in, width * 4, out);
            return;
        }
        for (std::size_t i = 0; i < width * 4; i += 4) {
            const std::uint16_t a = in[i + 3];
            for (std::size_t c = 0; c < 3; ++c) out[i + c] = premultiplyChannel16(in[i + c], a);
            out[i + 3] = a;
        }
    });
}

Bytes premultipliedRgba8(const QImage& frame) {
    const bool premultiplied = isPremultiplied(frame);
    if (isFloat(frame.format())) {
        // Each sample by the float rule, alpha included, then premultiplied
        // at 8 bits. The samples are read as stored: Qt's conversion between
        // float formats goes through premultiplied values, and an alpha of
        // +inf would turn every colour into NaN on the way.
        const bool half = isHalfFloat(frame.format());
        const bool opaque = !frame.hasAlphaChannel();
        return eachRow(frame, [premultiplied, half, opaque](const uchar* line, std::size_t width, std::uint8_t* out) {
            for (std::size_t i = 0; i < width * 4; i += 4) {
                const auto sample = [&](std::size_t c) {
                    return half ? static_cast<float>(reinterpret_cast<const qfloat16*>(line)[i + c])
                                : reinterpret_cast<const float*>(line)[i + c];
                };
                const std::uint8_t a = opaque ? 255 : eightBitsOfFloat(sample(3));
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::uint8_t colour = eightBitsOfFloat(sample(c));
                    out[i + c] = premultiplied ? colour : premultiplyChannel(colour, a);
                }
                out[i + 3] = a;
            }
        });
    }
    if (isWide(frame.format())) {
        // Straight or already premultiplied, 16 bits per channel, R, G, B, A.
        const QImage wide = converted(frame, premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64);
        return eachRow(wide, [premultiplied](const uchar* line, std::size_t width, std::uint8_t* out) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(line);
            for (std::size_t i = 0; i < width * 4; i += 4) {
                const std::uint8_t a = eightBitsOf(in[i + 3]);
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::uint8_t colour = eightBitsOf(in[i + c]);
                    out[i + c] = premultiplied ? colour : premultiplyChannel(colour, a);
                }
                out[i + 3] = a;
            }
        });
    }
    if (premultiplied) {
        // Reordering the bytes of premultiplied 8-bit pixels is exact.
        return eachRow(converted(frame, QImage::Format_RGBA8888_Premultiplied),
                       [](const uchar* line, std::size_t width, std::uint8_t* out) { std::copy_n(line, width * 4, out); });
    }
    // Palette, grey, RGB and straight ARGB at 8 bits convert to straight RGBA8 exactly.
    return eachRow(converted(frame, QImage::Format_RGBA8888), [](const uchar* line, std::size_t width, std::uint8_t* out) {
        for (std::size_t i = 0; i < width * 4; i += 4) {
            const unsigned a = line[i + 3];
            for (std::size_t c = 0; c < 3; ++c) out[i + c] = premultiplyChannel(line[i + c], a);
            out[i + 3] = static_cast<std::uint8_t>(a);
        }
    });
}

}  // namespace corvane
