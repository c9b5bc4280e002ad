/*
 * Encodes pixel maps as TIFF in memory and reads a stored text back from a TIFF on disk. The
 * encoder checks the size against the bytes, cuts the rows into strips that are predicted and
 * deflated independently in parallel, then hands the finished strips to libtiff one by one. The
 * tags set there have to describe exactly what the strip packing did. Writing and reading find a
 * text's place through the same keyword-to-tag mapping.
 */
#include "codec/writers/tiff_writer.h"

#include "codec/codec_error.h"
#include "codec/provenance.h"
#include "codec/tiff_memory.h"
#include "pipeline/parallel.h"

#include <QFile>

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// About a megabyte of a 4096-wide RGBA map per strip: enough strips to keep
// every core busy, few enough that each deflates well.
constexpr int kRowsPerStrip = 64;

// Samples per pixel and bits per sample; samples * bits / 8 is a pixel's size in bytes, so rgb16
// gives 3 * 16 / 8 = 6.
struct Layout {
    int samples;
    int bits;
};

Layout layoutOf(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::rgba8: return {4, 8};
        case PixelLayout::rgb8: return {3, 8};
        case PixelLayout::grey16: return {1, 16};
        case PixelLayout::rgb16: return {3, 16};
    }
    return {4, 8};
}

// One strip: each row differenced against the pixel before (the horizontal
// predictor), then deflated as a zlib stream of its own.
std::vector<std::uint8_t> packStrip(ByteView pixels, std::size_t rowBytes, int firstRow, int rows, const Layout& layout) {
    // A copy, because the differencing works in place and the input must stay as given.
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(rows));
    std::memcpy(raw.data(), pixels.data() + rowBytes * static_cast<std::size_t>(firstRow), raw.size());
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* row = raw.data() + rowBytes * static_cast<std::size_t>(r);
        if (layout.bits == 16) {
            auto* words = reinterpret_cast<std::uint16_t*>(row);
            const auto step = static_cast<std::size_t>(layout.samples);
            // Right to left, so each subtraction still sees its left neighbour's original value:
            // grey 10, 12, 15 becomes 10, 2, 3. The first pixel stays as it is, and a one-pixel
            // row skips the loop. The words are in the machine's byte order, which is also the
            // order libtiff gives a new file by default.
            for (std::size_t i = rowBytes / 2 - 1; i >= step; --i) words[i] = static_cast<std::uint16_t>(words[i] - words[i - step]);
        } else {
            const auto step = static_cast<std::size_t>(layout.samples);
            // Differences wrap modulo 256 and a reader's additions wrap back: 5 after 250 is
            // stored as 11. The step is the sample count, so red is compared with red and alpha
            // with alpha.
            for (std::size_t i = rowBytes - 1; i >= step; --i) row[i] = static_cast<std::uint8_t>(row[i] - row[i - step]);
        }
    }
    // zlib's level 6 with half its match search, as the PNG writer uses it:
    // about two thirds of the time for files within a few per cent.
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK) throw std::bad_alloc();
    deflateTune(&stream, 8, 16, 64, 64);
    // deflateBound leaves room for the worst case, so the single Z_FINISH call can take all the
    // input and end the stream; any other result is reported as std::bad_alloc.
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::bad_alloc();
    return packed;
}

// A nonzero return tells libtiff the message is handled, so it is not passed on to the global
// handlers and a failed open prints nothing.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::optional<QByteArray> readText(QFile& file, const std::string& keyword) {
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &quietHandler, nullptr);
    // libtiff closes the descriptor it is given: a copy of the file's own.
    const int descriptor = ::dup(file.handle());
    if (descriptor < 0) return std::nullopt;
    TIFF* tiff = TIFFFdOpenExt(descriptor, QFile::encodeName(file.fileName()).constData(), "r", options.get());
    // On failure libtiff has not taken the descriptor over, so it is closed here; after a
    // successful open TIFFClose does it.
    if (!tiff) {
        ::close(descriptor);
        return std::nullopt;
    }
    const char* text = nullptr;
    std::optional<QByteArray> found;
    const int tag = tiffTextTag(keyword);
    // The string belongs to the open TIFF, so it is copied before TIFFClose frees it.
    if (tag != 0 && TIFFGetField(tiff, tag, &text) == 1 && text) found = QByteArray(text);
    TIFFClose(tiff);
    return found;
}

QByteArray encode(const MapImage& image, const WriteOptions& options) {
    return encodeTiff(image.pixels, image.width, image.height, options.layout, options.texts);
}

}  // namespace

MapWriter tiffWriter() {
    MapWriter writer;
    writer.format = MapFileFormat::tiff;
    // The length is given because a plain C string would end at the NUL, leaving just "MM" as the
    // second signature.
    writer.signatures = {QByteArray("II*\0", 4), QByteArray("MM\0*", 4)};  // little- and big-endian
    writer.layouts = {PixelLayout::rgba8, PixelLayout::rgb8, PixelLayout::grey16, PixelLayout::rgb16};
    writer.encodeBytesPerPixel = 9;  // the packed rows and their deflated strips (8.5)
    writer.encode = &encode;
    writer.readText = &readText;
    return writer;
}

int tiffTextTag(const std::string& keyword) {
    if (keyword == "Software") return TIFFTAG_SOFTWARE;
    return keyword == kProvenanceKeyword ? TIFFTAG_IMAGEDESCRIPTION : 0;
}

QByteArray encodeTiff(ByteView pixels, int width, int height, PixelLayout pngLayout, const std::vector<FileText>& texts) {
    const Layout layout = layoutOf(pngLayout);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout.samples * layout.bits / 8);
    if (width <= 0 || height <= 0 || pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
    // Rounded up: 130 rows make (130 + 63) / 64 = 3 strips, of 64, 64 and 2 rows.
    const int strips = (height + kRowsPerStrip - 1) / kRowsPerStrip;
    std::vector<std::vector<std::uint8_t>> packed(static_cast<std::size_t>(strips));
    parallelFor(packed.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
            const int first = static_cast<int>(s) * kRowsPerStrip;
            packed[s] = packStrip(pixels, rowBytes, first, std::min(kRowsPerStrip, height - first), layout);
        }
    });

    TiffInMemory file;
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    // "8": BigTIFF offsets only when a file could pass 4 GB.
    const bool big = pixels.size() > (3ull << 30);
    TIFF* tiff = openTiffInMemory(file, "map", big ? "w8" : "w", options.get());
    if (!tiff) throw CodecError(QString(), QStringLiteral("cannot write TIFF: ") + file.error);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Set after the compression, because libtiff knows this tag only once the Deflate codec is
    // chosen. It is merely recorded here: raw strips bypass libtiff's own predictor.
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    if (layout.samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    for (const FileText& text : texts) {
        if (const int tag = tiffTextTag(text.keyword)) TIFFSetField(tiff, tag, text.text.constData());
    }
    bool written = true;
    for (std::size_t s = 0; s < packed.size() && written; ++s) {
        written = TIFFWriteRawStrip(tiff, static_cast<std::uint32_t>(s), packed[s].data(), static_cast<tmsize_t>(packed[s].size())) >= 0;
    }
    written = written && TIFFWriteDirectory(tiff);
    // Closed on failure too, and before the bytes are moved out, since libtiff works on the buffer
    // until then.
    TIFFClose(tiff);
    if (!written) throw CodecError(QString(), QStringLiteral("cannot write TIFF: ") + file.error);
    return std::move(file.bytes);
}

}  // namespace corvane
