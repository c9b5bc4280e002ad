/*
 * Runs the codec in both directions: encoded images go in as bytes or files and come out as
 * premultiplied RGBA, and straight RGBA goes out as PNG bytes and onto disk. Most fixtures are
 * built in memory, many by cutting a good image or rewriting the size its header claims. Refusals
 * arrive as CodecError, whose reason and path are compared as text, so rewording a message means
 * changing these tests too. The tests share no fixtures, but the last one changes the file-size
 * limit and a signal handler of the whole process and has to put both back.
 */
#include "codec/atomic_file.h"
#include "codec/codec_error.h"
#include "codec/image_decoder.h"
#include "codec/image_formats.h"
#include "codec/memory_budget.h"
#include "codec/formats/image_format.h"
#include "codec/writers/png_writer.h"
#include "tests/support/format_files.h"
#include "tests/support/test_images.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace corvane {
namespace {

using test::Pixels;

// Gives the decoded pixels the type the fixtures use, so a whole image compares in one EXPECT_EQ.
Pixels bytesOf(const DecodedImage& image) { return image.rgba.toVector(); }

TEST(CodecDecode, EveryFormatGivesPremultipliedRgba8OfItsFirstFrame) {
    QTemporaryDir dir;
    for (const test::FormatCase& c : test::formatCases()) {
        SCOPED_TRACE(c.name);
        // A bit depth of 0 marks a case with no PNG flavour to check.
        if (c.png.bitDepth != 0) {  // the fixture really is the PNG flavour it names
            const test::PngHeader header = test::readPngHeader(c.bytes);
            ASSERT_EQ(header.bitDepth, c.png.bitDepth);
            ASSERT_EQ(header.colourType, c.png.colourType);
        }
        if (c.frames > 1) {  // an animation whose later frames really decode, and differ
            QBuffer buffer;
            buffer.setData(c.bytes);
            QImageReader reader(&buffer);
            ASSERT_EQ(reader.imageCount(), c.frames);
            const QImage first = reader.read();
            const QImage second = reader.read();  // frames are read in turn
            ASSERT_FALSE(second.isNull());
            // If the two frames were alike, a decoder that returned the wrong one would still
            // match the expected pixels.
            ASSERT_NE(first, second);
        }
        const DecodedImage fromBytes = decodeImageBytes(c.bytes);
        EXPECT_EQ(fromBytes.width, c.width);
        EXPECT_EQ(fromBytes.height, c.height);
        EXPECT_EQ(bytesOf(fromBytes), c.expected);

        // The same bytes go through a file as well, so both entry points must agree on the pixels.
        const QString path = dir.filePath(c.fileName);
        test::writeFileBytes(path, c.bytes);
        EXPECT_EQ(bytesOf(decodeImageFile(path)), c.expected);
    }
}

TEST(CodecDecode, RefusesUnreadableInputWithAShortReason) {
    QTemporaryDir dir;
    const QByteArray png = test::noisePng(8, 8, 1);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Each reason is only the start of the expected text. The cut PNG has an empty one, which any
    // text starts with, so for it the checks are that it is refused, with some reason and the
    // right path. Its 40 bytes are the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the
    // next chunk.
    const Case cases[] = {
        {"not an image", "plain text, no image at all", "unsupported or corrupt image"},
        {"empty file", QByteArray(), "unsupported or corrupt image"},
        {"PNG cut after its header", png.left(40), ""},
        {"PNG with a zero width", test::withClaimedSize(png, 0, 8), "unsupported or corrupt image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("broken.png"));
        test::writeFileBytes(path, c.bytes);
        try {
            decodeImageFile(path);
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "decoded";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_FALSE(e.reason().isEmpty());
            EXPECT_TRUE(e.reason().startsWith(QLatin1String(c.reason))) << e.what();
            EXPECT_EQ(std::string(e.what()), (path + ": " + e.reason()).toStdString());
        }
    }
    // A file of no known format is told which formats would load.
    try {
        // Bytes have no path to report, so here the whole reason is compared, including the list
        // of formats.
        decodeImageBytes("plain text, no image at all");
        ADD_FAILURE() << "decoded text";
    } catch (const CodecError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("unsupported or corrupt image (formats read: ") + readableImageFormatNames() + ")");
    }
    // Only regular files are read: a FIFO nobody writes to would hold the read
    // forever, and a device such as /dev/zero would never end.
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        // These are compared whole, unlike the prefixes above; the first two are the system's own
        // English error texts.
        const char* reason;
    } unreadable[] = {
        {dir.filePath(QStringLiteral("missing.png")), "No such file or directory"},
        {dir.path(), "Is a directory"},
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            decodeImageFile(c.path);
            ADD_FAILURE() << "decoded";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.reason(), QLatin1String(c.reason));
        }
    }
}

// Every case decoded with Qt's readers alone would give an image: cut files
// with pixels that were never in the file, claims far beyond the bytes
// present, sizes the writer cannot write, or a drawing that renders for minutes.
TEST(CodecDecode, DamagedAndHostileFilesAreRefusedBeforeTheirPixelsAreUsed) {
    const QByteArray jpeg = test::noiseImage(64, 64, 1, "jpg");
    const QByteArray bmp = test::noiseImage(24, 16, 2, "bmp");
    const QByteArray ppm = test::noiseImage(24, 16, 3, "ppm");
    std::vector<std::uint8_t> indices(48 * 48);
    // The product is taken before the division, so the indices run 0, 1, 2, 0, 1, 3 and so on:
    // always within the four palette colours, but not one flat run.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i * 7 / 5) % 4);
    const QByteArray gif =
        test::animatedGif(48, 48, {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, {indices});
    const QString truncated = QStringLiteral("truncated or corrupt image");
    const QString tooLarge = QStringLiteral("image too large: ");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;  // the start of it
    };
    // The claimed sizes come in both kinds: 8192 × 8192 is an allowed size and is refused for the
    // missing bytes, while 1000001 × 1 has all its bytes and is refused for its side alone. The
    // negative height is how a BMP says its rows start at the top, so the check on missing bytes
    // has to work from its magnitude.
    const Case cases[] = {
        {"JPEG cut in half", jpeg.left(jpeg.size() / 2), truncated},
        {"BMP cut in half", bmp.left(bmp.size() / 2), truncated},
        {"GIF cut in half", gif.left(gif.size() / 2), truncated},
        {"PPM cut in half", ppm.left(ppm.size() / 2), truncated},
        {"95-byte BMP claiming 8192 × 8192", test::claimedBmp(8192, 8192, 95), truncated},
        {"top-down BMP claiming 8192 × 8192", test::claimedBmp(8192, -8192, 95), truncated},
        {"GIF claiming 8192 × 8192 with four pixels of data", test::claimedGif(8192, 8192), truncated},
        {"JPEG claiming 8192 × 8192", test::claimedJpeg(test::noiseImage(8, 8, 4, "jpg"), 8192, 8192), truncated},
        {"1000001 × 1 BMP, whole", test::noiseImage(1000001, 1, 5, "bmp"),
         QStringLiteral("image too large: 1000001 × 1 px; maps can be at most 1000000 px on a side")},
        {"122-byte BMP claiming 16777216 × 7", test::claimedBmp(16777216, 7, 122), tooLarge + "16777216 × 7 px"},
        {"SVG of 28 nested levels", test::nestedUseSvg(28),
         QStringLiteral("vector images are not supported; export a raster image")},
        {"the same, compressed as SVGZ", test::gzipStored(test::nestedUseSvg(28)),
         QStringLiteral("vector images are not supported; export a raster image")},
        // Qt would read it, learning its size (any size) only while decoding.
        {"MNG", test::mngOf(test::noisePng(9, 5, 6)), QStringLiteral("animated MNG is not supported; export a PNG")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeImageBytes(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const CodecError& e) {
            EXPECT_TRUE(e.reason().startsWith(c.reason)) << e.what();
        }
    }
    // The same files whole decode, so each refusal is the damage's doing; so
    // does a flat JPEG compressed about as far as Huffman coding goes.
    QImage flat(2048, 2048, QImage::Format_Grayscale8);
    // One grey throughout, written progressively at quality 0 with optimised Huffman tables,
    // leaves almost nothing to store per block. It guards the truncation check against being too
    // strict.
    flat.fill(128);
    QByteArray flatProgressive;
    {
        QBuffer buffer(&flatProgressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setOptimizedWrite(true);
        writer.setQuality(0);
        ASSERT_TRUE(writer.write(flat));
    }
    // 2048 × 2048 pixels are 65536 blocks of 8 × 8, so a check that demanded even one byte per
    // block would refuse this whole file.
    ASSERT_LT(flatProgressive.size(), 2048 * 2048 / 64);  // under a byte per block
    for (const QByteArray& whole : {jpeg, bmp, ppm, gif, flatProgressive}) EXPECT_GT(decodeImageBytes(whole).width, 0);
}

TEST(CodecPayload, RowsOfKnownSizeMustAllBePresent) {
    const QByteArray tga = test::tgaFile(test::patternPixels(3, 2), 3, 2, {});
    // Keeps just the 18-byte header, whose type and size fields are then rewritten; the cases
    // below pad it with zeros to the length they need.
    QByteArray runLength = tga.left(18);
    runLength[2] = 10;                     // run-length true colour
    // Width and height are stored low byte first, so the bytes 0 and 4 read as 4 × 256 = 1024.
    runLength[12] = 0, runLength[13] = 4;  // 1024 × 1024: a packet per 128 pixels is 8192 packets of 4 bytes
    runLength[14] = 0, runLength[15] = 4;
    QByteArray asciiGrey = "P2\n# a comment\n3 2\n255\n0 1 2\n3 4 5\n";
    struct Case {
        const char* name;
        QByteArray format;
        QByteArray bytes;
        bool isShort;
    };
    // Each format is tried on both sides of its limit. The cut TGA keeps 18 + 5 × 3 = 33 bytes,
    // five of its six pixels; the cut PGM loses the 6 characters of its last row, "3 4 5" and the
    // newline.
    const Case cases[] = {
        {"uncompressed TGA, whole", "tga", tga, false},
        {"uncompressed TGA without its last pixel", "tga", tga.left(18 + 5 * 3), true},
        {"run-length TGA claiming 1024 × 1024 in 100 bytes", "tga", runLength.leftJustified(100, '\0'), true},
        {"run-length TGA with a packet per 128 pixels", "tga", runLength.leftJustified(18 + 8192 * 4, '\0'), false},
        {"ASCII PGM, whole", "pgm", asciiGrey, false},
        {"ASCII PGM without its last row", "pgm", asciiGrey.left(asciiGrey.size() - 6), true},
        {"a format decoders check themselves", "png", QByteArray("\x89PNG"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFormat& record = imageFormatForQtKey(c.format);
        // A record may have no isShort check, which counts as not short; testing it first keeps an
        // empty one from being called.
        EXPECT_EQ(record.isShort && record.isShort(c.bytes), c.isShort);
    }
}

TEST(CodecDecode, RowsStoredFromTheTopLoad) {
    // Covered pixel for pixel among the format cases; here the reader's own
    // view, which the decoder must not take at its word.
    QBuffer topDown;
    topDown.setData(test::bmp24(11, 7, std::vector<QRgb>(77, qRgb(1, 2, 3)), true));
    // Qt passes on the negative height of the file, so any size arithmetic on it needs the sign
    // removed first.
    EXPECT_EQ(QImageReader(&topDown).size(), QSize(11, -7));
    EXPECT_EQ(decodeImageBytes(topDown.data()).height, 7);
}

TEST(CodecDecode, AHostileHeaderIsRefusedBeforeAnyPixelBuffer) {
    const QByteArray hostile = test::withClaimedSize(test::noisePng(4, 4, 2), 100000, 100000);
    // Makes sure the rewritten header really carries the claim, or the refusal below could have
    // another cause.
    ASSERT_EQ(test::readPngHeader(hostile).width, 100000u);
    try {
        decodeImageBytes(hostile);
        ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
        // Our own refusal, worded from the claimed size; Qt's reader would
        // only have said that it could not read the data.
        const QString reason = e.reason();
        // 100000 is within the limit of 1000000 px on a side, so it is the memory estimate that
        // refuses this one. The amounts are left out of the comparison because no budget is passed
        // here.
        EXPECT_TRUE(reason.startsWith(QStringLiteral("image too large to bake: 100000 × 100000 px needs "))) << e.what();
        EXPECT_TRUE(reason.endsWith(QStringLiteral(" available"))) << e.what();
        EXPECT_TRUE(e.path().isEmpty());
    }
}

TEST(CodecDecode, TheBudgetCountsDecoderSourceFieldsAndKeptMaps) {
    // 16 × 16 RGB decodes into 4 bytes per pixel; the source takes 4, five
    // float fields 20, and the caller keeps 24: 52 × 256 = 13312 bytes.
    const QByteArray png = test::noisePng(16, 16, 3);
    constexpr std::uint64_t needed = 13312;
    // A budget of exactly the need is enough; one byte less is refused.
    EXPECT_EQ(decodeImageBytes(png, MemoryBudget{needed, 24}).width, 16);
    try {
        decodeImageBytes(png, MemoryBudget{needed - 1, 24});
        ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
        // 13312 bytes are exactly 13 KB. The 13311 available round down to 12 KB; rounded to
        // nearest, the message would claim that 13 KB needed did not fit in 13 KB.
        EXPECT_EQ(e.reason(), QStringLiteral("image too large to bake: 16 × 16 px needs 13 KB, 12 KB available"));
    }
}

TEST(CodecDecode, ALargeTextureIsNotStoppedByQtsDefaultAllocationLimit) {
    // 6000 × 6000 × 4 bytes is 144 MB, above the 128 MB Qt allows by default.
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(qRgb(10, 200, 30));
    const DecodedImage decoded = decodeImageBytes(test::encodeWithQt(big));
    ASSERT_EQ(decoded.width, 6000);
    ASSERT_EQ(decoded.rgba.size(), std::size_t{6000} * 6000 * 4);
    // Looks at red and green of the very last pixel, which are right only if the picture was
    // decoded to its end.
    EXPECT_EQ(decoded.rgba[decoded.rgba.size() - 4], 10);
    EXPECT_EQ(decoded.rgba[decoded.rgba.size() - 3], 200);
}

TEST(CodecByteCount, NeedsRoundUpAndAvailabilityRoundsDown) {
    constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
    // 70000 × 70000 × 24 is 117.6 billion bytes, about 109.5 GB of 1024³ bytes, hence 110. The
    // cases below show that 1.5 keeps a tenth where 20 does not, and that a single byte over 1.5
    // GB already gives 1.6.
    EXPECT_EQ(byteCountText(70000ull * 70000 * 24, Rounding::up), QStringLiteral("110 GB"));
    EXPECT_EQ(byteCountText(20 * gib + 1, Rounding::down), QStringLiteral("20 GB"));
    EXPECT_EQ(byteCountText(3 * gib / 2, Rounding::up), QStringLiteral("1.5 GB"));
    EXPECT_EQ(byteCountText(3 * gib / 2 + 1, Rounding::up), QStringLiteral("1.6 GB"));
    EXPECT_EQ(byteCountText(1000, Rounding::down), QStringLiteral("1000 bytes"));
    // 2^31 × 2^31 is 2^62 pixels, so a few bytes for each pass 64 bits. A wrapped result could
    // come out small and fit a budget; the largest value cannot be mistaken for a modest need.
    EXPECT_EQ(bakeMemoryNeeded(1u << 31, 1u << 31, 16, ~0ull), ~0ull);  // saturates
}

TEST(CodecPng, EncodesStraightRgbaAsColourType6ExactlyAsGiven) {
    // Colour under zero alpha survives only if nothing premultiplies on the way.
    const Pixels rgba{255, 0, 0, 255, 0, 255, 0, 0, 10, 20, 30, 128, 1, 2, 3, 4, 200, 100, 50, 255, 0, 0, 0, 0};
    // The pixel 1, 2, 3 with alpha 4 is as telling as the green one with alpha 0: premultiplied,
    // its colours would all round to 0 and could not be recovered.
    const QByteArray png = encodePng(rgba, 3, 2);
    const test::PngHeader header = test::readPngHeader(png);
    EXPECT_EQ(header.width, 3u);
    EXPECT_EQ(header.height, 2u);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colourType, 6);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.png"));
    test::writeFileBytes(path, png);
    EXPECT_EQ(test::straightRgbaOf(path), rgba);
}

TEST(CodecPng, RefusesABufferThatDoesNotMatchTheSize) {
    // The buffer holds 24 bytes: too many for 2 × 2, which takes 16, and too few for 3 × 3, which
    // takes 36. An empty buffer does match 0 × 0, yet a picture without pixels is refused as well.
    const Pixels rgba(3 * 2 * 4, 7);
    EXPECT_THROW(encodePng(rgba, 2, 2), CodecError);
    EXPECT_THROW(encodePng(rgba, 3, 3), CodecError);
    EXPECT_THROW(encodePng({}, 0, 0), CodecError);
}

TEST(CodecWrite, ReplacesAFileWholeAndNamesThePathOnFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    writeFileAtomically(path, "first, longer content");
    // The second content is shorter on purpose: writing over the old file without cutting it would
    // leave the tail of the first.
    writeFileAtomically(path, "second");
    EXPECT_EQ(test::readFileBytes(path), QByteArray("second"));
    // Hidden files are listed too, so a leftover temporary with a leading dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.png")});

    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.png"));
    try {
        writeFileAtomically(missing, "bytes");
        ADD_FAILURE() << "written";
    } catch (const CodecError& e) {
        // The error must name the file the caller asked for, not a temporary one.
        EXPECT_EQ(e.path(), missing);
        EXPECT_FALSE(e.reason().isEmpty());
    }
}

TEST(CodecWrite, AWriteThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
    // A file-size limit makes writing fail for root too. Small writes fail
    // only when the buffer is flushed, large ones at once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.png"));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that can be reported.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const qsizetype size : {qsizetype{100}, qsizetype{100000}}) {
        SCOPED_TRACE(size);
        test::writeFileBytes(path, "old");
        // Only the soft limit drops to 64 bytes. The hard one stays, since a process without
        // privileges could not raise it again. Both sizes tried are above 64, and the three bytes
        // of "old" are written before the limit applies.
        const rlimit limit{64, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_THROW(writeFileAtomically(path, QByteArray(size, 'x')), CodecError);
        // Lifted before the next round writes its file. EXPECT_THROW does not leave the test when
        // it fails, so this line is reached even then.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(test::readFileBytes(path), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("map.png")});
    }
    // Put back only after the last limited write, as the handler applies to every test in the
    // process.
    std::signal(SIGXFSZ, previousHandler);
}

}  // namespace
}  // namespace corvane
