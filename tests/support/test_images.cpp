/*
 * Makes image files in memory whose content is known in advance. Small byte writers and a checksum
 * carry the formats built by hand, such as BMP, GIF, MNG and gzip, and encodeWithQt covers the
 * others. formatCases pairs encoded six-pixel images with the pixels expected of them, both taken
 * from the same tables. withClaimedSize and its BMP, GIF and JPEG counterparts give a small amount
 * of data a header stating another size. Checksums are computed after the bytes they cover are in
 * place, so edits have to keep that order.
 */
#include "tests/support/test_images.h"

#include "tests/support/hill.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvane::test {

namespace {

// The unsigned cast matters: where char is signed, a byte such as 0xff would sign-extend and set
// all the higher bits.
std::uint32_t readBigEndian(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Overwrites four bytes that must already exist, which is why callers reserve them with zeros. The
// value 3 is stored as 00 00 00 03.
void writeBigEndian(QByteArray& bytes, int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t crc32(const char* data, int length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        // The mask 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch. This is the reflected CRC-32 that PNG chunks and
        // the gzip trailer share.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Six straight-alpha pixels, chosen so that no premultiplied value lies near
// a rounding boundary: opaque, transparent with colour, and partial alpha.
struct Rgba {
    std::uint8_t r, g, b, a;
};
// Read as 3 × 2 pixels, row by row, by the image builders and the expected values alike, so the
// order must stay common to both. The first pixel premultiplies to 100, 50, 25, as 200 × 128 / 255
// is 100.39.
constexpr Rgba kAlphaPixels[6] = {{200, 100, 50, 128}, {255, 40, 0, 0},    {10, 20, 30, 255},
                                  {90, 180, 250, 200}, {240, 120, 60, 64}, {0, 0, 0, 255}};
constexpr std::uint8_t kGreys[6] = {0, 37, 128, 200, 255, 91};

std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    // Dividing by 255.0 keeps the fraction for the rounding: 90 at alpha 200 is 70.59 and becomes
    // 71, where integer division would give 70.
    return static_cast<std::uint8_t>(std::lround(channel * alpha / 255.0));
}

Pixels premultipliedAlphaPixels() {
    Pixels out;
    for (const Rgba& p : kAlphaPixels) {
        out.insert(out.end(), {premultiply(p.r, p.a), premultiply(p.g, p.a), premultiply(p.b, p.a), p.a});
    }
    return out;
}

Pixels opaqueGreys() {
    Pixels out;
    for (std::uint8_t g : kGreys) out.insert(out.end(), {g, g, g, 255});
    return out;
}

// This format holds alpha unmultiplied, so the transparent second pixel keeps its colour in the
// image, while premultipliedAlphaPixels expects zeros for it.
QImage alphaImage8() {
    QImage image(3, 2, QImage::Format_RGBA8888);
    for (int i = 0; i < 6; ++i) {
        const Rgba& p = kAlphaPixels[i];
        image.setPixelColor(i % 3, i / 3, QColor(p.r, p.g, p.b, p.a));
    }
    return image;
}

QImage alphaImage16() {
    QImage image(3, 2, QImage::Format_RGBA64);
    for (int i = 0; i < 6; ++i) {
        const Rgba& p = kAlphaPixels[i];
        // Exact multiples of 257 narrow to the 8-bit values without rounding.
        image.setPixelColor(i % 3, i / 3, QColor::fromRgba64(p.r * 257, p.g * 257, p.b * 257, p.a * 257));
    }
    return image;
}

QImage greyImage(QImage::Format format) {
    QImage image(3, 2, format);
    // The row is looked up by scanLine for each pixel because QImage pads rows to four bytes:
    // three 8-bit pixels take up four. In 16 bits 37 becomes 9509, or 0x2525, whose upper byte is
    // 37 again.
    for (int i = 0; i < 6; ++i) {
        const int g = kGreys[i];
        if (format == QImage::Format_Grayscale16) {
            reinterpret_cast<std::uint16_t*>(image.scanLine(i / 3))[i % 3] = static_cast<std::uint16_t>(g * 257);
        } else {
            image.scanLine(i / 3)[i % 3] = static_cast<uchar>(g);
        }
    }
    return image;
}

QImage palettedImage() {
    QImage image(3, 2, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const Rgba& p : kAlphaPixels) table << qRgba(p.r, p.g, p.b, p.a);
    // The table has to be in place first, since setPixel on an indexed image takes a table index
    // and not a colour.
    image.setColorTable(table);
    for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, static_cast<uint>(i));
    return image;
}

void appendLittleEndian16(QByteArray& bytes, int value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

// LZW with a clear code before every pair of pixels: the code table never
// grows past one entry, so every code stays 3 bits wide.
QByteArray lzwFourColours(const std::vector<std::uint8_t>& indices) {
    // Pixels use codes 0 to 3, so indices must stay below 4 to be told from these two. The indices
    // 0, 1, 2, 3, 2, 1 become 4 0 1 4 2 3 4 2 1 5: ten codes, 30 bits, four bytes.
    constexpr int clear = 4;
    constexpr int end = 5;
    std::vector<int> codes;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.push_back(clear);
        codes.push_back(indices[i]);
    }
    codes.push_back(end);
    QByteArray packed;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (int code : codes) {
        // Codes fill a byte from its lowest bit and may straddle two: 4, 0 and 1 make the first
        // byte 0x44, with the rest of the 1 in the next.
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            packed.append(static_cast<char>(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    }
    // The last few bits go out in a byte of their own, its upper bits zero.
    if (bits > 0) packed.append(static_cast<char>(buffer & 0xFF));
    return packed;
}

void appendLittleEndian32(QByteArray& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    writeBigEndian(chunk, 0, static_cast<std::uint32_t>(data.size()));
    chunk.append(type, 4).append(data);
    chunk.append(QByteArray(4, '\0'));
    // The length field counts the data alone, while the checksum covers type and data, hence the
    // start at byte 4 and the 4 added to the size.
    writeBigEndian(chunk, static_cast<int>(chunk.size()) - 4, crc32(chunk.constData() + 4, static_cast<int>(data.size()) + 4));
    return chunk;
}

}  // namespace

// Assembles the PNG chunk by chunk. `key` holds one sample for grey or three for RGB, and its
// chunk has to stand before IDAT.
QByteArray sixteenBitKeyedPng(const std::vector<std::uint16_t>& samples, int width, int height, int channels,
                              const std::vector<std::uint16_t>& key) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    writeBigEndian(header, 0, static_cast<std::uint32_t>(width));
    writeBigEndian(header, 4, static_cast<std::uint32_t>(height));
    header[8] = 16;
    // Colour type 2 is RGB and 0 is grey. The three bytes left at zero mean deflate, the standard
    // filter method and no interlacing.
    header[9] = static_cast<char>(channels == 3 ? 2 : 0);
    png.append(pngChunk("IHDR", header));
    QByteArray keyBytes;
    for (const std::uint16_t k : key) keyBytes.append(static_cast<char>(k >> 8)).append(static_cast<char>(k & 0xff));
    png.append(pngChunk("tRNS", keyBytes));
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        raw.append('\0');  // no filter
        for (int i = 0; i < width * channels; ++i) {
            // Samples are stored high byte first, so a row takes 1 + width × channels × 2 bytes,
            // the 1 being its filter byte.
            const std::uint16_t v = samples[static_cast<std::size_t>(y) * width * channels + i];
            raw.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xff));
        }
    }
    png.append(pngChunk("IDAT", qCompress(raw).mid(4)));  // a zlib stream without Qt's length prefix
    png.append(pngChunk("IEND", {}));
    return png;
}

namespace {

// All opaque, because neither the 24-bit BMP nor the PPM made from them stores alpha.
const std::vector<QRgb> kSixColours{qRgb(200, 30, 40), qRgb(10, 220, 90), qRgb(250, 250, 10),
                                    qRgb(0, 0, 255),   qRgb(90, 91, 92),  qRgb(255, 255, 255)};

Pixels opaqueRgba(const std::vector<QRgb>& colours) {
    Pixels out;
    for (QRgb c : colours) {
        out.insert(out.end(), {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                               static_cast<std::uint8_t>(qBlue(c)), 255});
    }
    return out;
}

QImage imageOf(int width, int height, const std::vector<QRgb>& pixels) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int i = 0; i < width * height; ++i) image.setPixel(i % width, i / width, pixels[static_cast<std::size_t>(i)]);
    return image;
}

}  // namespace

QByteArray bmp24(int width, int height, const std::vector<QRgb>& pixels, bool topDown) {
    // BMP rows are padded to a multiple of four bytes: 3 pixels need 9 and take 12, so a 3 × 2
    // image comes to 54 + 24 = 78 bytes.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray bmp("BM");
    appendLittleEndian32(bmp, static_cast<std::uint32_t>(54 + rowBytes * height));
    appendLittleEndian32(bmp, 0);
    appendLittleEndian32(bmp, 54);  // pixel data offset
    appendLittleEndian32(bmp, 40);  // BITMAPINFOHEADER
    appendLittleEndian32(bmp, static_cast<std::uint32_t>(width));
    // A negative height says that the first stored row is the top one; the cast keeps its two's
    // complement bits.
    appendLittleEndian32(bmp, static_cast<std::uint32_t>(topDown ? -height : height));
    appendLittleEndian16(bmp, 1);   // planes
    appendLittleEndian16(bmp, 24);  // bits per pixel
    // These six fields of four bytes bring the two headers to 14 + 40 = 54 bytes, the pixel data
    // offset given above.
    for (int i = 0; i < 6; ++i) appendLittleEndian32(bmp, 0);  // no compression, sizes and palette unstated
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixels[static_cast<std::size_t>(y * width + x)];
            // BMP stores a pixel as blue, green, red.
            line.append(static_cast<char>(qBlue(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qRed(c)));
        }
        bmp.append(line.leftJustified(rowBytes, '\0'));
    }
    return bmp;
}

QByteArray mngOf(const QByteArray& png) {
    QByteArray header(28, '\0');
    // The frame size is read back from the PNG, so the MNG header and the image inside it agree.
    // The last four of the 28 bytes stay zero.
    const PngHeader size = readPngHeader(png);
    writeBigEndian(header, 0, size.width);
    writeBigEndian(header, 4, size.height);
    writeBigEndian(header, 8, 1);   // ticks per second
    writeBigEndian(header, 12, 1);  // layers
    writeBigEndian(header, 16, 1);  // frames
    writeBigEndian(header, 20, 1);  // play time
    QByteArray mng("\x8AMNG\r\n\x1A\n");
    mng.append(pngChunk("MHDR", header));
    mng.append(png.mid(8));  // the image's own chunks, IHDR to IEND
    mng.append(pngChunk("MEND", {}));
    return mng;
}

PngHeader readPngHeader(const QByteArray& png) {
    // 33 bytes are the signature (8), length (4), type (4), data (13) and checksum (4) of the
    // first chunk, so the fixed offsets below are in range. Anything else yields a default
    // PngHeader and no exception.
    if (png.size() < 33 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR") return {};
    return PngHeader{readBigEndian(png, 16), readBigEndian(png, 20), static_cast<std::uint8_t>(png[24]),
                     static_cast<std::uint8_t>(png[25])};
}

QByteArray encodeWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Throwing here keeps a format Qt cannot write from handing an empty fixture to a test.
    if (!writer.write(image)) throw std::runtime_error("fixture not encoded: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, just like one without content.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing discards old content, and a short write throws just as a failed open
    // does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("fixture not written: " + path.toStdString());
    }
}

QByteArray withClaimedSize(QByteArray png, std::uint32_t width, std::uint32_t height) {
    // Works on a copy that needs its full 33-byte start. Both sizes must be written before the
    // checksum is taken over them; with a stale one a decoder could reject the chunk without ever
    // looking at the size.
    writeBigEndian(png, 16, width);
    writeBigEndian(png, 20, height);
    writeBigEndian(png, 29, crc32(png.constData() + 12, 17));  // over "IHDR" and its 13 bytes
    return png;
}

QByteArray noisePng(int width, int height, std::uint32_t seed) { return noiseImage(width, height, seed, "png"); }

QByteArray hillPng(int size) {
    const std::vector<std::uint8_t> rgba = fixtures::hillImage(size);
    // This QImage uses the vector's memory without copying it, so `rgba` has to live until the
    // encoding is done.
    return encodeWithQt(QImage(rgba.data(), size, size, 4 * size, QImage::Format_RGBA8888));
}

QByteArray noiseImage(int width, int height, std::uint32_t seed, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One step per pixel, wrapping modulo 2^32. The noise comes from the top byte because
            // the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            // A gradient plus noise, so that blur, levels and slopes all matter.
            const int base = (x * 255) / std::max(1, width - 1);
            const int noise = static_cast<int>(state >> 24) - 128;
            // The channels share one noise value, taken whole, halved and in thirds: a base of 100
            // with noise -90 gives 10, 55 and 70. The clamp catches sums beyond a byte near either
            // end of the gradient.
            const auto channel = [&](int shift) { return std::clamp(base + noise / (1 + shift), 0, 255); };
            image.setPixel(x, y, qRgb(channel(0), channel(1), channel(2)));
        }
    }
    return encodeWithQt(image, format);
}

QByteArray claimedBmp(std::int32_t width, std::int32_t height, int bytes) {
    // Keeps just the 54 header bytes of a 1 × 1 image. Width is at byte 18 and height at 22,
    // lowest byte first, and negative values go in as their bit patterns.
    QByteArray bmp = bmp24(1, 1, {qRgb(1, 2, 3)}).left(54);
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<char>((static_cast<std::uint32_t>(width) >> (8 * i)) & 0xFF);
        bmp[22 + i] = static_cast<char>((static_cast<std::uint32_t>(height) >> (8 * i)) & 0xFF);
    }
    // Filler stands where the pixels would be. A `bytes` below 54 leaves the headers whole, as
    // leftJustified only lengthens here.
    return bmp.leftJustified(bytes, '\x55');
}

QByteArray claimedGif(int width, int height) {
    // Four indices are the only pixel data, whatever size is claimed; animatedGif writes the claim
    // into both the screen and the frame.
    QByteArray gif = animatedGif(width, height, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, {{0, 1, 1, 0}});
    // The extension's 19 bytes are 2 to introduce it, 1 + 11 for the name, 1 + 3 for the loop data
    // and 1 to end it.
    gif.remove(gif.indexOf("\x21\xFF"), 19);  // one frame: no loop extension
    return gif;
}

QByteArray claimedJpeg(QByteArray jpeg, int width, int height) {
    // The input has to contain a baseline frame header. Counted from its marker, the height is at
    // byte 5 and the width at 7, high byte first; with 16 bits each, neither can exceed 65535.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");  // baseline frame header: length, precision, height, width
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

QByteArray gzipStored(const QByteArray& bytes) {
    QByteArray gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    qsizetype at = 0;
    // A stored block's length has 16 bits, hence the cut at 65535: 70000 bytes become blocks of
    // 65535 and 4465. Testing at the end of the loop gives empty input one empty block, as the
    // stream needs a last one.
    do {
        const QByteArray block = bytes.mid(at, 65535);
        at += block.size();
        // `at` has already moved past this block, so the comparison tells whether it is the last.
        // The three header bits fill a whole byte because a stored block's length starts on a byte
        // boundary.
        gz.append(at >= bytes.size() ? '\x01' : '\x00');  // last block or not, stored
        appendLittleEndian16(gz, static_cast<int>(block.size()));
        // The format repeats the length with its bits inverted: 4465 is followed by 61070.
        appendLittleEndian16(gz, static_cast<int>(~block.size() & 0xFFFF));
        gz.append(block);
    } while (at < bytes.size());
    appendLittleEndian32(gz, crc32(bytes.constData(), static_cast<int>(bytes.size())));
    appendLittleEndian32(gz, static_cast<std::uint32_t>(bytes.size()));
    return gz;
}

QByteArray nestedUseSvg(int levels) {
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                     "width='64' height='64'><defs><rect id='l0' width='1' height='1'/>";
    // Each group draws the one below it twice, so the text grows by one group per level while the
    // drawn rectangles double: 10 levels make 1024.
    for (int i = 1; i <= levels; ++i) {
        // arg fills the lowest-numbered marker left, so the first call sets %1 and the second both
        // places of %2.
        svg += QStringLiteral("<g id='l%1'><use xlink:href='#l%2'/><use xlink:href='#l%2' x='1'/></g>")
                   .arg(i)
                   .arg(i - 1)
                   .toUtf8();
    }
    svg += QStringLiteral("</defs><use xlink:href='#l%1'/></svg>").arg(levels).toUtf8();
    return svg;
}

QByteArray animatedGif(int width, int height, const std::vector<QRgb>& palette,
                       const std::vector<std::vector<std::uint8_t>>& frames) {
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, width);
    appendLittleEndian16(gif, height);
    gif.append('\xF1');  // global colour table of 4 entries, 8-bit colour resolution
    gif.append('\0');    // background index
    gif.append('\0');    // square pixels
    for (std::size_t i = 0; i < 4; ++i) {
        // The header announces exactly four entries, so a shorter palette is filled up with black
        // and a longer one is cut.
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        gif.append(static_cast<char>(qRed(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qBlue(c)));
    }
    gif.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));  // loop forever
    for (const auto& frame : frames) {
        gif.append(QByteArray("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8));  // 100 ms, keep the frame, no transparency
        gif.append('\x2C');
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, width);
        appendLittleEndian16(gif, height);
        gif.append('\0');  // no local table, not interlaced
        // Two bits per pixel make 4 the clear code and 5 the end code, as lzwFourColours emits
        // them; the two must change together.
        gif.append('\x02');  // minimum code size
        const QByteArray data = lzwFourColours(frame);
        // A data block's length is a single byte, hence at most 255 at a time. The zero after the
        // loop ends the frame's data.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(static_cast<char>(block.size())).append(block);
        }
        gif.append('\0');
    }
    gif.append('\x3B');
    return gif;
}

std::vector<FormatCase> formatCases() {
    const std::vector<QRgb> palette{qRgb(200, 30, 40), qRgb(10, 220, 90), qRgb(250, 250, 10), qRgb(0, 0, 255)};
    // The second frame given below differs from this one at every pixel, so decoding the wrong
    // frame cannot go unnoticed.
    const std::vector<std::uint8_t> firstFrame{0, 1, 2, 3, 2, 1};
    Pixels firstFramePixels;
    for (std::uint8_t i : firstFrame) {
        firstFramePixels.insert(firstFramePixels.end(), {static_cast<std::uint8_t>(qRed(palette[i])),
                                                         static_cast<std::uint8_t>(qGreen(palette[i])),
                                                         static_cast<std::uint8_t>(qBlue(palette[i])), 255});
    }
    // Used twice, so that the case with the .jpg name has the same bytes as the first and its
    // extension alone is misleading.
    const QByteArray straightAlphaPng = encodeWithQt(alphaImage8());
    // The braces after the pixels follow readPngHeader's result: width, height, bit depth and
    // colour type, where 6 is RGBA, 0 grey and 3 a palette. They are empty for the formats that
    // are not PNG.
    return {
        {"straight alpha RGBA8 PNG", "alpha.png", straightAlphaPng, 3, 2, premultipliedAlphaPixels(), {3, 2, 8, 6}},
        {"16-bit RGBA PNG", "deep.png", encodeWithQt(alphaImage16()), 3, 2, premultipliedAlphaPixels(), {3, 2, 16, 6}},
        {"8-bit grey PNG", "grey.png", encodeWithQt(greyImage(QImage::Format_Grayscale8)), 3, 2, opaqueGreys(), {3, 2, 8, 0}},
        {"16-bit grey PNG", "grey16.png", encodeWithQt(greyImage(QImage::Format_Grayscale16)), 3, 2, opaqueGreys(),
         {3, 2, 16, 0}},
        {"paletted PNG with transparency", "paletted.png", encodeWithQt(palettedImage()), 3, 2,
         premultipliedAlphaPixels(), {3, 2, 8, 3}},
        {"animated GIF, first frame only", "animated.gif", animatedGif(3, 2, palette, {firstFrame, {3, 3, 3, 0, 0, 0}}), 3,
         2, firstFramePixels, {}, 2},
        {"BMP stored from the top", "top-down.bmp", bmp24(3, 2, kSixColours, true), 3, 2, opaqueRgba(kSixColours), {}},
        {"BMP stored from the bottom", "bottom-up.bmp", bmp24(3, 2, kSixColours), 3, 2, opaqueRgba(kSixColours), {}},
        {"binary PPM", "plain.ppm", encodeWithQt(imageOf(3, 2, kSixColours), "ppm"), 3, 2, opaqueRgba(kSixColours), {}},
        {"PNG bytes under a .jpg name", "misnamed.jpg", straightAlphaPng, 3, 2, premultipliedAlphaPixels(), {3, 2, 8, 6}},
    };
}

QByteArray greyRamp16Png(int width, std::uint16_t first) {
    QImage image(width, 1, QImage::Format_Grayscale16);
    auto* row = reinterpret_cast<std::uint16_t*>(image.scanLine(0));
    // The cast wraps past the 16-bit range: starting from 65530, the seventh value is 0.
    for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint16_t>(first + x);
    return encodeWithQt(image);
}

Pixels straightRgbaOf(const QString& path) {
    // A file that Qt cannot load gives a null image of height 0, and so an empty result.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    Pixels out;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        out.insert(out.end(), line, line + image.width() * 4);
    }
    return out;
}

}  // namespace corvane::test
