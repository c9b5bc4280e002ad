// TIFF: read by Qt's reader (libtiff underneath) for what it reads well,
// and by libtiff directly for what Qt refuses or misreads: grey with alpha
// (Qt drops the alpha and cuts 16 bits to 8), one-channel float (16, 32 or
// 64 bits), 64-bit float colour and 32-bit integer samples.

#include "codec/codec_error.h"
#include "codec/formats/qt_reader.h"
#include "codec/premultiply.h"
#include "codec/tiff_memory.h"

#include <QFloat16>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

namespace {

[[noreturn]] void corrupt(const QString& reason) {
    throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + reason);
}

int warningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff's largest single allocation: a strip, a tile or a tag array of a
// hostile file could claim gigabytes.
constexpr tmsize_t kMostTiffAllocation = 256 << 20;

// libtiff reads the file from memory; its messages go to this decode only.
TiffHandle openTiff(TiffInMemory& file) {
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &warningHandler, &file);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMostTiffAllocation);
    return TiffHandle(openTiffInMemory(file, "source", "rm", options.get()));
}

// The first directory's layout, as far as the choice of reader needs it.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    bool associatedAlpha = false;
    bool tiled = false;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;

    bool turned() const { return orientation > ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT; }
    bool sidesSwapped() const { return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT; }

    bool grey() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE; }
    bool rgb() const { return photometric == PHOTOMETRIC_RGB; }
    bool isFloat() const { return sampleFormat == SAMPLEFORMAT_IEEEFP && (bits == 16 || bits == 32 || bits == 64); }
    bool isWord() const { return sampleFormat == SAMPLEFORMAT_UINT && bits == 32; }
    int colours() const { return grey() ? 1 : 3; }
    bool hasAlpha() const { return samples > colours(); }

    // Qt reads the rest as well as libtiff would: 8- and 16-bit RGB(A),
    // 16- and 32-bit float RGB(A), grey without alpha, palettes, bitmaps.
    bool readHere() const {
        if (grey() && samples >= 2 && (bits == 8 || bits == 16) && sampleFormat == SAMPLEFORMAT_UINT) return true;
        if ((grey() || rgb()) && samples >= colours() && (isWord() || (isFloat() && (grey() || bits == 64)))) return true;
        return false;
    }
};

std::optional<Layout> layoutOf(TIFF* tiff) {
    Layout layout;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)) {
        return std::nullopt;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) layout.photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
        layout.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    layout.tiled = TIFFIsTiled(tiff) != 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    return layout;
}

// The frame libtiff's samples become: floats for float data, 16 bits for 16-
// and 32-bit integers, 8 bits otherwise.
QImage::Format frameFormat(const Layout& layout) {
    if (layout.isFloat()) return layout.associatedAlpha ? QImage::Format_RGBA32FPx4_Premultiplied : QImage::Format_RGBA32FPx4;
    if (layout.bits >= 16) return layout.associatedAlpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    return layout.associatedAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
}

std::optional<Layout> libtiffLayout(const QByteArray& bytes) {
    TiffInMemory file{bytes, 0, {}};
    const TiffHandle tiff = openTiff(file);
    if (!tiff) return std::nullopt;
    const std::optional<Layout> layout = layoutOf(tiff.get());
    if (!layout || !layout->readHere()) return std::nullopt;
    return layout;
}

ImageHeader header(const EncodedImage& image) {
    const std::optional<Layout> layout = libtiffLayout(image.bytes);
    if (!layout) return qtImageHeader(image);
    ImageHeader header;
    // As the decode turns it.
    header.width = layout->sidesSwapped() ? layout->height : layout->width;
    header.height = layout->sidesSwapped() ? layout->width : layout->height;
    if (header.width == 0 || header.height == 0) corrupt(QStringLiteral("no valid size in its header"));
    const int frameBytes = QImage::toPixelFormat(frameFormat(*layout)).bitsPerPixel() / 8;
    // Turning the picture upright makes a second frame of its size.
    header.decoderBytesPerPixel = frameBytes * (layout->turned() ? 2 : 1) +
                                  (layout->bits >= 16 && !layout->isFloat() ? kSixteenBitSourceBytesPerPixel : 0);
    return header;
}

// One sample of a row of samples at the layout's depth, as a float in [0, 1]
// for float data (unclamped), or as a 16- or 8-bit value.
double floatSample(const std::uint8_t* row, std::size_t index, int bits) {
    switch (bits) {
        case 16: {
            qfloat16 half;
            std::memcpy(&half, row + index * 2, 2);
            return static_cast<float>(half);
        }
        case 32: {
            float value;
            std::memcpy(&value, row + index * 4, 4);
            return value;
        }
        default: {
            double value;
            std::memcpy(&value, row + index * 8, 8);
            return value;
        }
    }
}

std::uint32_t integerSample(const std::uint8_t* row, std::size_t index, int bits) {
    switch (bits) {
        case 8: return row[index];
        case 16: {
            std::uint16_t value;
            std::memcpy(&value, row + index * 2, 2);
            return value;
        }
        default: {
            std::uint32_t value;
            std::memcpy(&value, row + index * 4, 4);
            return value;
        }
    }
}

// Puts `count` samples of the channel `sample` (or all of a pixel's, for
// contiguous data, when sample < 0) from one row into the frame.
class FrameWriter {
public:
    FrameWriter(QImage& frame, const Layout& layout) : frame_(frame), layout_(layout) {}

    void put(const std::uint8_t* samples, int y, int x0, int count, int sample) {
        const int perPixel = sample < 0 ? layout_.samples : 1;
        uchar* line = frame_.scanLine(y);
        // A terrain tool's height: one or two 32-bit floats a pixel, interleaved.
        if (sample < 0 && layout_.grey() && layout_.isFloat() && layout_.bits == 32 && layout_.samples <= 2 &&
            layout_.photometric == PHOTOMETRIC_MINISBLACK) {
            auto* out = reinterpret_cast<float*>(line) + 4 * static_cast<std::size_t>(x0);
            for (int i = 0; i < count; ++i, out += 4) {
                float v[2] = {0.0f, 1.0f};
                std::memcpy(v, samples + static_cast<std::size_t>(i) * perPixel * 4, static_cast<std::size_t>(perPixel) * 4);
                out[0] = out[1] = out[2] = v[0];
                out[3] = v[1];
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i;
            for (int s = 0; s < perPixel; ++s) {
                const int channel = sample < 0 ? s : sample;
                if (channel > layout_.colours()) continue;  // further extra samples are not part of the picture
                const std::size_t index = static_cast<std::size_t>(i) * perPixel + s;
                // Grey fills red, green and blue; the sample after the colours is alpha.
                const bool alpha = channel == layout_.colours();
                const int first = alpha ? 3 : (layout_.grey() ? 0 : channel);
                const int last = alpha ? 3 : (layout_.grey() ? 2 : channel);
                for (int k = first; k <= last; ++k) store(samples, index, line, 4 * x + k, alpha);
            }
        }
    }

private:
    void store(const std::uint8_t* samples, std::size_t index, uchar* line, int at, bool alpha) {
        const bool inverted = !alpha && layout_.photometric == PHOTOMETRIC_MINISWHITE;
        if (layout_.isFloat()) {
            const double v = floatSample(samples, index, layout_.bits);
            const double value = inverted ? 1 - v : v;
            // The frame holds floats: a double becomes the float of its
            // 8-bit level, clamped and rounded as the double it is, which the
            // float rule then gives back exactly.
            reinterpret_cast<float*>(line)[at] =
                layout_.bits == 64 ? static_cast<float>(eightBitsOfFloat(value)) / 255.0f : static_cast<float>(value);
        } else if (layout_.bits >= 16) {
            std::uint32_t v = integerSample(samples, index, layout_.bits);
            if (layout_.bits == 32) v = static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) + 32768) / 65537);  // to 16 bits
            reinterpret_cast<std::uint16_t*>(line)[at] = static_cast<std::uint16_t>(inverted ? 65535 - v : v);
        } else {
            const std::uint32_t v = integerSample(samples, index, 8);
            line[at] = static_cast<std::uint8_t>(inverted ? 255 - v : v);
        }
    }

    QImage& frame_;
    const Layout& layout_;
};

// The frame as viewers show it, by its orientation tag, as Qt's reader turns
// the TIFFs it reads: mirrored and flipped as the tag says, then a quarter
// turn clockwise for the orientations whose rows are the picture's columns.
// Pixels are moved whole, so no sample changes.
QImage upright(const QImage& stored, std::uint16_t orientation) {
    bool mirror = false, flip = false, quarter = false;
    switch (orientation) {
        case ORIENTATION_TOPRIGHT: mirror = true; break;
        case ORIENTATION_BOTRIGHT: mirror = flip = true; break;
        case ORIENTATION_BOTLEFT: flip = true; break;
        case ORIENTATION_LEFTTOP: flip = quarter = true; break;
        case ORIENTATION_RIGHTTOP: quarter = true; break;
        case ORIENTATION_RIGHTBOT: mirror = quarter = true; break;
        case ORIENTATION_LEFTBOT: mirror = flip = quarter = true; break;
        default: return stored;
    }
    const int w = stored.width();
    const int h = stored.height();
    QImage turned(quarter ? h : w, quarter ? w : h, stored.format());
    if (turned.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    const auto size = static_cast<std::size_t>(stored.depth() / 8);
    for (int y = 0; y < turned.height(); ++y) {
        uchar* out = turned.scanLine(y);
        for (int x = 0; x < turned.width(); ++x) {
            // The pixel of the mirrored and flipped picture the quarter turn brings here.
            int sx = quarter ? y : x;
            int sy = quarter ? h - 1 - x : y;
            if (mirror) sx = w - 1 - sx;
            if (flip) sy = h - 1 - sy;
            std::memcpy(out + static_cast<std::size_t>(x) * size, stored.constScanLine(sy) + static_cast<std::size_t>(sx) * size, size);
        }
    }
    return turned;
}

QImage readWithLibtiff(const QByteArray& bytes) {
    TiffInMemory file{bytes, 0, {}};
    const TiffHandle tiff = openTiff(file);
    if (!tiff) corrupt(file.error.isEmpty() ? QStringLiteral("not a TIFF libtiff can open") : file.error);
    const std::optional<Layout> found = layoutOf(tiff.get());
    if (!found) corrupt(QStringLiteral("no valid size in its header"));
    const Layout& layout = *found;

    QImage frame(static_cast<int>(layout.width), static_cast<int>(layout.height), frameFormat(layout));
    if (frame.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    // Opaque where no sample writes alpha, black where none writes colour.
    frame.fill(QColor(0, 0, 0, 255));
    FrameWriter writer(frame, layout);
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    const int planes = separate ? layout.samples : 1;
    const std::size_t sampleBytes = layout.bits / 8;
    const auto failed = [&] {
        // A block that cannot be read: libtiff's reason, which is a cut file's
        // as often as anything.
        if (file.error.isEmpty()) throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
        throw CodecError(QString(), QStringLiteral("truncated or corrupt image (") + file.error + u')');
    };

    if (layout.tiled) {
        std::uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileBytes = TIFFTileSize(tiff.get());
        if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0) corrupt(QStringLiteral("a TIFF of tiles without a size"));
        const std::size_t tileRowBytes = static_cast<std::size_t>(tileWidth) * sampleBytes * (separate ? 1 : layout.samples);
        if (tileRowBytes * tileHeight > static_cast<std::size_t>(tileBytes)) corrupt(QStringLiteral("tiles of an odd size"));
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t ty = 0; ty < layout.height; ty += tileHeight) {
                for (std::uint32_t tx = 0; tx < layout.width; tx += tileWidth) {
                    if (TIFFReadTile(tiff.get(), tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) < 0) failed();
                    const int count = static_cast<int>(std::min(tileWidth, layout.width - tx));
                    for (std::uint32_t r = 0; r < tileHeight && ty + r < layout.height; ++r) {
                        writer.put(tile.data() + r * tileRowBytes, static_cast<int>(ty + r), static_cast<int>(tx), count,
                                   separate ? plane : -1);
                    }
                }
            }
        }
    } else {
        const tmsize_t lineBytes = TIFFScanlineSize(tiff.get());
        const std::size_t needed = static_cast<std::size_t>(layout.width) * sampleBytes * (separate ? 1 : layout.samples);
        if (lineBytes <= 0 || static_cast<std::size_t>(lineBytes) < needed) corrupt(QStringLiteral("rows of an odd size"));
        std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < layout.height; ++y) {
                if (TIFFReadScanline(tiff.get(), line.data(), y, static_cast<std::uint16_t>(plane)) < 0) failed();
                writer.put(line.data(), static_cast<int>(y), 0, static_cast<int>(layout.width), separate ? plane : -1);
            }
        }
    }
    if (!file.error.isEmpty()) failed();
    return layout.turned() ? upright(frame, layout.orientation) : frame;
}

QImage decode(const EncodedImage& image, const ImageHeader& header, std::uint64_t bufferBytes) {
    if (!libtiffLayout(image.bytes)) return qtImageDecode(image, header, bufferBytes);
    try {
        return readWithLibtiff(image.bytes);
    } catch (const std::bad_alloc&) {
        throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    }
}

}  // namespace

ImageFormat tiffFormat() {
    ImageFormat format = qtImageFormat(QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}, "tiff", {"tif"});
    format.readHeader = &header;
    format.decode = &decode;
    return format;
}

}  // namespace corvane
