// The parallel PNG writer as a decoder sees it: pixels read back by libpng
// (through Qt's reader), the file's framing checked chunk by chunk and, when
// it is installed, by pngcheck.
#include "codec/codec_error.h"
#include "codec/writers/png_writer.h"
#include "codec/writers/png_text.h"
#include "pipeline/parallel.h"
#include "tests/support/test_images.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace corvane {
namespace {

using test::Pixels;

// Restores the thread count a test changed.
struct ThreadCountGuard {
    // Read when the guard is built, so the guard must come before the first
    // setPipelineThreadCount() of a test. The destructor also runs when a failed ASSERT returns
    // early.
    int saved = pipelineThreadCount();
    ~ThreadCountGuard() { setPipelineThreadCount(saved); }
};

// Noise hardly compresses, flat repeats one pixel, a gradient has constant steps, and stripes give
// long runs with sharp edges.
enum class Pattern { noise, gradient, flat, stripes };

// Pixels of the layout's byte layout (grey16: native std::uint16_t values).
Pixels makePixels(Pattern pattern, int width, int height, PixelLayout layout, std::uint32_t seed) {
    // The patterns work on bytes, not channels: for grey16 the index c picks one of the two bytes
    // of a sample.
    const auto bpp = static_cast<std::size_t>(bytesPerPixel(layout));
    Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * bpp;
            for (std::size_t c = 0; c < bpp; ++c) {
                switch (pattern) {
                    case Pattern::noise:
                        // One draw per byte in a fixed order, so the same seed and size give the
                        // same pixels.
                        p[c] = static_cast<std::uint8_t>(rng());
                        break;
                    case Pattern::gradient:
                        // Wraps at 256, which leaves the step between neighbours constant modulo
                        // 256: 3 across and 5 down.
                        p[c] = static_cast<std::uint8_t>(x * 3 + y * 5 + static_cast<int>(c) * 40);
                        break;
                    case Pattern::flat:
                        p[c] = static_cast<std::uint8_t>(90 + c);
                        break;
                    case Pattern::stripes:
                        // A checkerboard of blocks 7 wide and 3 high: (7, 0) sums to 1 and gets
                        // 250, (7, 3) sums to 2 and gets 3 + c.
                        p[c] = static_cast<std::uint8_t>((x / 7 + y / 3) % 2 ? 250 : 3 + c);
                        break;
                }
            }
        }
    }
    return pixels;
}

// The pixels Qt's reader (libpng) decodes from the file, in the layout's bytes.
Pixels decodedByQt(const QByteArray& png, PixelLayout layout) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    // An EXPECT, because ASSERT macros need a function that returns void. A null image goes on to
    // yield no pixels, so the caller's comparison fails too.
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    // Straight alpha, not premultiplied: the noise has colour under low alpha that would be lost
    // on the way through a premultiplied format.
    QImage::Format format = QImage::Format_RGBA8888;
    if (layout == PixelLayout::rgb8) format = QImage::Format_RGB888;
    if (layout == PixelLayout::grey16) format = QImage::Format_Grayscale16;  // Qt's samples in the machine's order
    image = image.convertToFormat(format);
    // QImage pads scan lines to 4 bytes, so only the used part is copied: 50 RGB pixels are 150
    // bytes in a line of 152.
    const auto rowBytes = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(bytesPerPixel(layout));
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y) pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + rowBytes);
    return pixels;
}

struct Chunk {
    std::string type;
    QByteArray data;
    // Only recorded by chunksOf(); a test that cares has to check it.
    bool crcMatches = false;
};

std::uint32_t bigEndian(const char* p) {
    // Plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
    // higher bits. The caller must provide four readable bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

// The file's chunks in order; fails the test on a wrong signature or a chunk cut short.
std::vector<Chunk> chunksOf(const QByteArray& png) {
    std::vector<Chunk> chunks;
    EXPECT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    // Skips the signature. From here on `at` is the offset of a chunk's length field: 8 for the
    // first, 33 after a 13-byte IHDR.
    qsizetype at = 8;
    // 12 bytes are the length, type and CRC of a chunk without data, so the fields read below lie
    // inside the file.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian(png.constData() + at);
        // Compared as qsizetype, so that a huge length does not wrap in 32 bits. Leaving here
        // keeps `at` short of the end, and the check after the loop reports it.
        if (at + 12 + static_cast<qsizetype>(length) > png.size()) break;
        Chunk chunk{std::string(png.constData() + at + 4, 4), png.mid(at + 8, length), false};
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.constData() + at + 4);
        // The CRC covers the type and the data but not the length, hence 4 + length bytes; the
        // stored value follows the data.
        chunk.crcMatches = crc32(0, typeAndData, 4 + length) == bigEndian(png.constData() + at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

// The zlib stream of all IDAT chunks, inflated; inflate checks the Adler-32.
QByteArray inflatedImageData(const std::vector<Chunk>& chunks, std::size_t expectedSize) {
    // IDAT boundaries mean nothing to zlib: one stream may be cut anywhere, so the parts are
    // joined before inflating.
    QByteArray stream;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT") stream += chunk.data;
    }
    // The spare byte exposes a stream that is too long: one byte more gives a size the caller can
    // see is wrong, and anything longer makes uncompress fail.
    QByteArray out(static_cast<qsizetype>(expectedSize) + 1, '\0');
    // Holds the capacity going in and the number of bytes written coming out.
    uLongf outSize = static_cast<uLongf>(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                                  reinterpret_cast<const Bytef*>(stream.constData()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK) << "the image data is one valid zlib stream";
    out.resize(static_cast<qsizetype>(outSize));
    return out;
}

// Shared by the libpng round trip and the pngcheck test, each of which runs every size in every
// layout. The widths of 9000 and 8500 pass 32768 bytes per row in rgba8, with 36000 and 34000.
struct RoundTripCase {
    const char* name;
    int width;
    int height;
    Pattern pattern;
};

// Awkward sizes: single pixels and rows, fewer rows than bands or threads,
// rows longer than deflate's 32 KiB window, and many bands with a dictionary each.
const RoundTripCase kRoundTrips[] = {
    {"1x1", 1, 1, Pattern::noise},
    {"1xN column", 1, 700, Pattern::gradient},
    {"Nx1 row", 900, 1, Pattern::noise},
    {"3 rows, many threads", 50, 3, Pattern::stripes},
    {"rows above 32 KiB", 9000, 5, Pattern::noise},
    {"rows above 32 KiB, many bands", 8500, 40, Pattern::gradient},
    {"many bands of noise", 300, 611, Pattern::noise},
    {"many bands of structure", 257, 900, Pattern::stripes},
    {"flat", 640, 480, Pattern::flat},
};

TEST(PngWriter, EveryLayoutRoundTripsThroughLibpngAtAwkwardSizes) {
    for (PngCompression compression : {PngCompression::balanced, PngCompression::fast, PngCompression::small}) {
        for (PixelLayout layout : {PixelLayout::rgba8, PixelLayout::rgb8, PixelLayout::grey16}) {
            for (const RoundTripCase& c : kRoundTrips) {
                SCOPED_TRACE(std::string(c.name) + " layout " + std::to_string(static_cast<int>(layout)) + " compression " +
                             std::to_string(static_cast<int>(compression)));
                const Pixels pixels = makePixels(c.pattern, c.width, c.height, layout, 11);
                // Compares every byte, including colour under zero alpha, so the writer may not
                // tidy up transparent pixels.
                EXPECT_EQ(decodedByQt(encodePng(pixels, c.width, c.height, WriteOptions{layout, compression, {}}), layout), pixels);
            }
        }
    }
}

TEST(PngWriter, FramingIsSignatureHeaderImageDataEndWithValidChecksums) {
    struct Case {
        PixelLayout layout;
        int bitDepth;
        int colourType;
    };
    // The expected bit depth and PNG colour type: 6 is RGB with alpha, 2 is RGB, 0 is grey.
    for (const Case& c : {Case{PixelLayout::rgba8, 8, 6}, Case{PixelLayout::rgb8, 8, 2}, Case{PixelLayout::grey16, 16, 0}}) {
        SCOPED_TRACE(c.colourType);
        const int width = 700;
        const int height = 300;  // several bands
        const QByteArray png = encodePng(makePixels(Pattern::noise, width, height, c.layout, 3), width, height, c.layout);
        const std::vector<Chunk> chunks = chunksOf(png);
        // IHDR, at least one IDAT and IEND; front() and back() below rely on the list not being
        // empty.
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_TRUE(chunks.back().data.isEmpty());
        // With no texts given, nothing but image data may stand between the first and last chunk.
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
        for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;

        const QByteArray& ihdr = chunks.front().data;
        ASSERT_EQ(ihdr.size(), 13);
        EXPECT_EQ(bigEndian(ihdr.constData()), static_cast<std::uint32_t>(width));
        EXPECT_EQ(bigEndian(ihdr.constData() + 4), static_cast<std::uint32_t>(height));
        EXPECT_EQ(ihdr[8], c.bitDepth);
        EXPECT_EQ(ihdr[9], c.colourType);
        EXPECT_EQ(ihdr.mid(10), QByteArray(3, '\0')) << "deflate, adaptive filters, no interlacing";

        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel(c.layout));
        // Each row carries one filter byte ahead of its pixels: in rgba8 that is 2801 bytes times
        // 300 rows, or 840300.
        const QByteArray filtered = inflatedImageData(chunks, (rowBytes + 1) * height);
        EXPECT_EQ(static_cast<std::size_t>(filtered.size()), (rowBytes + 1) * height);
    }
}

TEST(PngWriter, PngcheckFindsNoFault) {
    const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
    if (pngcheck.isEmpty()) GTEST_SKIP() << "pngcheck is not installed";
    QTemporaryDir dir;
    for (PixelLayout layout : {PixelLayout::rgba8, PixelLayout::rgb8, PixelLayout::grey16}) {
        for (const RoundTripCase& c : kRoundTrips) {
            // Layout and case name together keep the files apart. The spaces and commas in the
            // names do no harm, as the path is passed as one argument without a shell.
            const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(static_cast<int>(layout)).arg(c.name));
            test::writeFileBytes(path, encodePng(makePixels(c.pattern, c.width, c.height, layout, 5), c.width, c.height, layout));
            QProcess check;
            check.start(pngcheck, {QStringLiteral("-v"), path});
            // False if the program could not start or runs longer than 30 seconds; the exit code
            // means something only after it has finished.
            ASSERT_TRUE(check.waitForFinished(30000));
            EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
        }
    }
}

TEST(PngWriter, TheBytesAreTheSameWhateverTheThreadCount) {
    // Has to stand before the counts are changed below, since it saves the count it finds.
    const ThreadCountGuard guard;
    const int width = 1000;
    const int height = 500;  // 16 bands
    const Pixels pixels = makePixels(Pattern::noise, width, height, PixelLayout::rgba8, 9);
    for (PngCompression compression : {PngCompression::balanced, PngCompression::fast, PngCompression::small}) {
        const WriteOptions options{PixelLayout::rgba8, compression, {}};
        setPipelineThreadCount(1);
        const QByteArray alone = encodePng(pixels, width, height, options);
        // 2 and 16 divide the sixteen bands evenly, 3 and 7 do not. Whole files are compared, so
        // neither the split into bands nor their order may depend on the thread count.
        for (int threads : {2, 3, 7, 16}) {
            setPipelineThreadCount(threads);
            EXPECT_EQ(encodePng(pixels, width, height, options), alone) << threads << " threads";
        }
    }
}

TEST(PngWriter, TextChunksComeBeforeTheImageAndAreFoundOnlyWhenIntact) {
    // The last field picks the chunk type, as checked below: false gives tEXt, true gives iTXt,
    // whose UTF-8 text can carry the é.
    const std::vector<FileText> texts{{"Software", "Corvane 1.0.0", false}, {"Corvane settings", "{\"é\":1}", true}};
    const QByteArray png = encodePng(makePixels(Pattern::noise, 20, 10, PixelLayout::rgba8, 2), 20, 10,
                                     WriteOptions{PixelLayout::rgba8, PngCompression::balanced, texts});
    const std::vector<Chunk> chunks = chunksOf(png);
    // IHDR, two text chunks, at least one IDAT and IEND; the indexing below depends on it.
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[1].type, "tEXt");
    EXPECT_EQ(chunks[2].type, "iTXt");
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    EXPECT_EQ(findPngText(png, "Software"), QByteArray("Corvane 1.0.0"));
    EXPECT_EQ(findPngText(png, "Corvane settings"), QByteArray("{\"é\":1}"));
    EXPECT_EQ(findPngText(png, "Corvane"), std::nullopt) << "a keyword matches whole";
    QTemporaryDir dir;
    test::writeFileBytes(dir.filePath(QStringLiteral("t.png")), png);
    EXPECT_EQ(readPngText(dir.filePath(QStringLiteral("t.png")), "Software"), QByteArray("Corvane 1.0.0"));
    // A file that cannot be read counts as having no text and raises no error.
    EXPECT_EQ(readPngText(dir.filePath(QStringLiteral("missing.png")), "Software"), std::nullopt);

    // Every cut of the file, and damaged lengths, CRCs and fields, read as no text, never past the bytes.
    for (qsizetype size = 0; size < 80; ++size) EXPECT_EQ(findPngText(png.left(size), "Corvane settings"), std::nullopt) << size;
    // Offset of the chunk's length field: 8 bytes of signature, 25 of IHDR and 34 of tEXt put it
    // at 67.
    const qsizetype itxt = png.indexOf("iTXt") - 4;
    // Overwrites as many bytes as it is given, in a copy, so the file keeps its size and each
    // damage starts from the intact PNG.
    const auto damaged = [&](qsizetype at, const QByteArray& bytes) { return QByteArray(png).replace(at, bytes.size(), bytes); };
    // The largest length PNG allows, far beyond the end of this file.
    EXPECT_EQ(findPngText(damaged(itxt, QByteArray("\x7f\xff\xff\xff", 4)), "Corvane settings"), std::nullopt);
    // Adding the 12 bytes of framing in 32 bits would wrap this to 11 and make the chunk seem to
    // fit.
    EXPECT_EQ(findPngText(damaged(itxt, QByteArray("\xff\xff\xff\xff", 4)), "Corvane settings"), std::nullopt);
    // Three bytes of data cannot hold the 16-byte keyword, and the CRC is now looked for in the
    // wrong place.
    EXPECT_EQ(findPngText(damaged(itxt, QByteArray("\0\0\0\x03", 4)), "Corvane settings"), std::nullopt);
    EXPECT_EQ(findPngText(damaged(itxt + 8 + 2, "X"), "Corvane settings"), std::nullopt) << "a CRC that fails";
    // The chunks are untouched here, so only the check of the signature can turn the file down.
    EXPECT_EQ(findPngText(damaged(0, "\x89PNH"), "Software"), std::nullopt);
}

TEST(PngWriter, RowFiltersAreChosenByTheSmallestResidualSum) {
    // Each image has one filter that turns it into zeros, or nearly: a row
    // repeated from the one above (up), a horizontal ramp (sub), a ramp in both
    // directions (paeth). Random bytes near zero (read as signed) are best
    // left alone (none); between them zero rows tie none with sub, and a tie
    // goes to the first type, none.
    struct Case {
        const char* name;
        // PNG's filter numbers: 0 none, 1 sub, 2 up, 3 average, 4 paeth.
        int expectedFilter;  // for every row but the first
        std::function<std::uint8_t(int x, int y, int c)> value;
    };
    std::mt19937 rng(4);
    // Sized for the 64 × 16 RGBA images below; the lambdas index these buffers by reference, so
    // width and height must change with them.
    Pixels noise(64 * 16 * 4);
    for (std::uint8_t& v : noise) v = static_cast<std::uint8_t>(rng());
    Pixels nearZero(64 * 16 * 4);
    // Values from -7 to 7, stored as 249 to 255 and 0 to 7.
    for (std::uint8_t& v : nearZero) v = static_cast<std::uint8_t>(static_cast<int>(rng() % 15) - 7);
    // In the two-way ramp sub and paeth both leave 3 away from the left edge, and the first pixel
    // decides. In row 1 sub has no left neighbour and leaves 11, 12, 13 and 14, a sum of 50; paeth
    // predicts from above and leaves 11 four times, 44. In the horizontal ramp sub leaves 9, while
    // up leaves the jump of 77 between rows.
    const Case cases[] = {
        {"rows repeat", 2, [&](int x, int, int c) { return noise[static_cast<std::size_t>(x * 4 + c)]; }},
        {"horizontal ramp", 1, [](int x, int y, int c) { return static_cast<std::uint8_t>(x * 9 + c + (y % 2) * 77); }},
        {"two-way ramp", 4, [](int x, int y, int c) { return static_cast<std::uint8_t>(x * 3 + y * 11 + c); }},
        {"near zero, every other row zero", 0,
         [&](int x, int y, int c) { return y % 2 ? std::uint8_t{0} : nearZero[static_cast<std::size_t>((y * 64 + x) * 4 + c)]; }},
    };
    const int width = 64;
    const int height = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int ch = 0; ch < 4; ++ch) pixels.push_back(c.value(x, y, ch));
            }
        }
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        const QByteArray filtered = inflatedImageData(chunksOf(encodePng(pixels, width, height)), (rowBytes + 1) * height);
        ASSERT_EQ(static_cast<std::size_t>(filtered.size()), (rowBytes + 1) * height);
        // A row's filter byte sits at y times 257. Row 0 is left out because it has nothing above
        // it, so up does the same there as none.
        for (int y = 1; y < height; ++y) EXPECT_EQ(filtered[static_cast<qsizetype>(y * (rowBytes + 1))], c.expectedFilter) << "row " << y;
    }
}

TEST(PngWriter, RefusesSizesItCannotWriteAndBuffersThatDoNotMatch) {
    const Pixels six(3 * 2 * 4, 7);
    struct Case {
        const char* name;
        std::size_t bytes;
        int width;
        int height;
        PixelLayout layout;
    };
    const Case cases[] = {
        {"too few bytes", six.size(), 2, 2, PixelLayout::rgba8},
        {"too many bytes", six.size(), 3, 3, PixelLayout::rgba8},
        {"bytes of another layout", six.size(), 3, 2, PixelLayout::rgb8},
        {"empty", 0, 0, 0, PixelLayout::rgba8},
        {"negative", 0, -1, 4, PixelLayout::rgba8},
        {"wider than the writer allows", 0, kMaxPngSide + 1, 1, PixelLayout::grey16},
        {"taller than the writer allows", 0, 1, kMaxPngSide + 1, PixelLayout::grey16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view covers only the first c.bytes bytes of the buffer, which lets one buffer serve
        // all the cases.
        EXPECT_THROW(encodePng(ByteView(six.data(), c.bytes), c.width, c.height, c.layout), CodecError);
    }
    // The largest side itself is written (a one-pixel-high grey row is cheap).
    const std::vector<std::uint16_t> row(kMaxPngSide, 1234);
    // The samples are passed as bytes in the machine's own order, two per pixel, which is how
    // makePixels() lays out grey16 too.
    const QByteArray png = encodePng(ByteView(reinterpret_cast<const std::uint8_t*>(row.data()), row.size() * 2),
                                     kMaxPngSide, 1, PixelLayout::grey16);
    // Checks the width in the header alone; the row itself is not decoded.
    EXPECT_EQ(test::readPngHeader(png).width, static_cast<std::uint32_t>(kMaxPngSide));
}

}  // namespace
}  // namespace corvane
