/*
 * Checks the pixels against the stated size, wraps them uncopied in a QImage and has Qt's PNG
 * writer fill a byte array.
 */
#include "codec/png_encoder.h"

#include "codec/codec_error.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace corvane {

QByteArray encodePng(ByteView rgba, int width, int height) {
    // Tested first, since the casts below would turn a negative side into a huge size.
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        throw CodecError(QString(), QStringLiteral("cannot encode a %1 × %2 px image as PNG").arg(width).arg(height));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Counted in std::size_t because 1000000 × 4 × 1000000 is 4000000000000, beyond a 32-bit int.
    const std::size_t expected = rowBytes * static_cast<std::size_t>(height);
    // QImage takes the buffer's length on trust, so a short one would be read past its end.
    if (rgba.size() != expected) {
        throw CodecError(QString(), QStringLiteral("%1 bytes of RGBA8 given for a %2 × %3 px image, which needs %4")
                                        .arg(rgba.size())
                                        .arg(width)
                                        .arg(height)
                                        .arg(expected));
    }
    // Straight RGBA8888 is what Qt writes as colour type 6; a premultiplied
    // format would be un-premultiplied on the way out, RGB32 would drop alpha.
    const QImage image(rgba.data(), width, height, static_cast<qsizetype>(rowBytes), QImage::Format_RGBA8888);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) throw CodecError(QString(), QStringLiteral("cannot encode PNG: ") + writer.errorString());
    return png;
}

}  // namespace corvane
