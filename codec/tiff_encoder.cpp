/*
 * Turns a pixel map into a complete TIFF held in memory. The rows are cut into strips, which
 * packStrip differences and deflates in parallel before libtiff is involved. libtiff then only
 * lays out the file: it takes the tags, the finished strips as raw data and the directory, and
 * reaches the bytes through the client procedures below, which share one MemoryOutput. Because the
 * strips go in raw, the tags set in encodeTiff must describe exactly what packStrip produced.
 */
#include "codec/tiff_encoder.h"

#include "codec/codec_error.h"
#include "codec/provenance.h"
#include "pipeline/parallel.h"

#include <tiffio.h>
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

// The file grows in memory as libtiff writes it.
struct MemoryOutput {
    QByteArray bytes;
    toff_t position = 0;
};

// Copies what is left from the position on, so a short count marks the end: with 100 bytes and the
// position at 90, a request for 20 yields 10. The test against total comes first because the
// subtraction is unsigned and would wrap past the end.
tmsize_t readProc(thandle_t handle, void* out, tmsize_t size) {
    auto& file = *static_cast<MemoryOutput*>(handle);
    const auto total = static_cast<toff_t>(file.bytes.size());
    const toff_t count = file.position >= total ? 0 : std::min<toff_t>(static_cast<toff_t>(size), total - file.position);
    std::memcpy(out, file.bytes.constData() + file.position, static_cast<std::size_t>(count));
    file.position += count;
    return static_cast<tmsize_t>(count);
}
// Overwrites in place and grows the array only when the write ends past it. libtiff goes back to
// patch offsets it could not know earlier: 4 bytes written at position 4 of a 100-byte file leave
// its size at 100.
tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size) {
    auto& file = *static_cast<MemoryOutput*>(handle);
    const auto end = static_cast<qsizetype>(file.position) + static_cast<qsizetype>(size);
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(size));
    file.position = static_cast<toff_t>(end);
    return size;
}
// The position is not clamped to the size, so a later write there grows the file. toff_t is
// unsigned, and a negative offset still works by wrapping: 100 plus the wrapped −10 gives 90.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto& file = *static_cast<MemoryOutput*>(handle);
    const auto total = static_cast<toff_t>(file.bytes.size());
    file.position = (whence == SEEK_CUR ? file.position : whence == SEEK_END ? total : 0) + offset;
    return file.position;
}
// Nothing to release: the bytes belong to encodeTiff's local and must outlive TIFFClose.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<toff_t>(static_cast<MemoryOutput*>(handle)->bytes.size()); }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

// Keeps the first message, since later ones tend to be consequences of it. Returning 1 tells
// libtiff the error is handled, so its global handler is not called as well.
int errorHandler(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto& reason = *static_cast<QString*>(user);
    if (reason.isEmpty()) reason = QString::vasprintf(format, args);
    return 1;
}

// Samples per pixel and bits per sample, as the TIFF tags count them.
struct Layout {
    int samples;
    int bits;
};

Layout layoutOf(PngLayout layout) {
    switch (layout) {
        case PngLayout::rgba8: return {4, 8};
        case PngLayout::rgb8: return {3, 8};
        case PngLayout::grey16: return {1, 16};
    }
    return {4, 8};
}

// One strip: each row differenced against the pixel before (the horizontal
// predictor), then deflated as a zlib stream of its own.
std::vector<std::uint8_t> packStrip(ByteView pixels, std::size_t rowBytes, int firstRow, int rows, const Layout& layout) {
    // A copy, because the differencing works in place and the caller's pixels are read-only.
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(rows));
    std::memcpy(raw.data(), pixels.data() + rowBytes * static_cast<std::size_t>(firstRow), raw.size());
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* row = raw.data() + rowBytes * static_cast<std::size_t>(r);
        if (layout.bits == 16) {
            // Differenced as whole 16-bit words in the machine's byte order, which is also the
            // order libtiff gives a new file by default, so the raw strip needs no swapping.
            auto* words = reinterpret_cast<std::uint16_t*>(row);
            for (std::size_t i = rowBytes / 2 - 1; i >= 1; --i) words[i] = static_cast<std::uint16_t>(words[i] - words[i - 1]);
        } else {
            const auto step = static_cast<std::size_t>(layout.samples);
            // Runs from right to left so that each sample is reduced by its neighbour's original
            // value: 10, 12, 15 becomes 10, 2, 3. Differences wrap modulo 256, so 5 after 250 is
            // stored as 11. The step is a whole pixel, which pairs red with red; the first pixel
            // stays as it is.
            for (std::size_t i = rowBytes - 1; i >= step; --i) row[i] = static_cast<std::uint8_t>(row[i] - row[i - step]);
        }
    }
    // zlib's level 6 with half its match search, as the PNG writer uses it:
    // about two thirds of the time for files within a few per cent.
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK) throw std::bad_alloc();
    deflateTune(&stream, 8, 16, 64, 64);
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    // One call is enough, as deflateBound sized the output for the worst case.
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::bad_alloc();
    return packed;
}

}  // namespace

// The TIFF tag that carries a text of this keyword, or 0 for none, in which case encodeTiff leaves
// the text out.
int tiffTextTag(const std::string& keyword) {
    if (keyword == "Software") return TIFFTAG_SOFTWARE;
    return keyword == kProvenanceKeyword ? TIFFTAG_IMAGEDESCRIPTION : 0;
}

QByteArray encodeTiff(ByteView pixels, int width, int height, PngLayout pngLayout, const std::vector<PngText>& texts) {
    const Layout layout = layoutOf(pngLayout);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout.samples * layout.bits / 8);
    if (width <= 0 || height <= 0 || pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
    // Rounded up, so the last strip may be short: 100 rows make 163 / 64 = 2 strips, of 64 and 36
    // rows.
    const int strips = (height + kRowsPerStrip - 1) / kRowsPerStrip;
    std::vector<std::vector<std::uint8_t>> packed(static_cast<std::size_t>(strips));
    parallelFor(packed.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
            const int first = static_cast<int>(s) * kRowsPerStrip;
            // Each strip has its own slot, so the threads need no lock and the order of finishing
            // does not matter.
            packed[s] = packStrip(pixels, rowBytes, first, std::min(kRowsPerStrip, height - first), layout);
        }
    });

    MemoryOutput file;
    QString reason;
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    // Set before opening, so that a failure to open leaves its message in reason too.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &errorHandler, &reason);
    // "8": BigTIFF offsets only when a file could pass 4 GB.
    const bool big = pixels.size() > (3ull << 30);
    TIFF* tiff = TIFFClientOpenExt("map", big ? "w8" : "w", &file, &readProc, &writeProc, &seekProc, &closeProc, &sizeProc,
                                   &noMap, &noUnmap, options.get());
    if (!tiff) throw CodecError(QString(), QStringLiteral("cannot write TIFF: ") + reason);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The compression has to come before the predictor: libtiff knows the predictor tag only once
    // a codec that uses it is chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    if (layout.samples == 4) {
        // RGB accounts for three samples; the fourth has to be declared, here as alpha not
        // multiplied into the colours.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    for (const PngText& text : texts) {
        if (const int tag = tiffTextTag(text.keyword)) TIFFSetField(tiff, tag, text.text.constData());
    }
    bool written = true;
    for (std::size_t s = 0; s < packed.size() && written; ++s) {
        // Stored as given, without libtiff's own compression. The loop ends at the first failure,
        // and the directory is then not written.
        written = TIFFWriteRawStrip(tiff, static_cast<std::uint32_t>(s), packed[s].data(), static_cast<tmsize_t>(packed[s].size())) >= 0;
    }
    written = written && TIFFWriteDirectory(tiff);
    // Closed before any throw, so the handle is released on failure as well.
    TIFFClose(tiff);
    if (!written) throw CodecError(QString(), QStringLiteral("cannot write TIFF: ") + reason);
    return std::move(file.bytes);
}

}  // namespace corvane
