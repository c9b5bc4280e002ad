// OpenEXR and PFM sources, written by other tools (oiiotool, ImageMagick),
// decode to the pixels of a PNG of the same picture; their hostile headers
// are refused before any pixel buffer; OpenEXR files written byte by byte
// whose headers claim more than they hold are refused before the library reads them.
#include "codec/codec_error.h"
#include "codec/image_decoder.h"
#include "tests/support/openexr_files.h"
#include "tests/support/test_images.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using test::Pixels;

QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is needed (tools/install-deps installs it)";
    return path;
}

void run(const QString& program, const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(program, arguments), 0) << program.toStdString() << " " << arguments.join(' ').toStdString();
}

QString reasonOf(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const CodecError& e) {
        return e.reason();
    }
    return QStringLiteral("(decoded)");
}

// A checker of levels away from a half, so that the float rule and the
// tools' own rounding to 8 bits agree.
const QStringList kChecker{QStringLiteral("--pattern"),
                           QStringLiteral("checker:width=4:height=3:color1=0.2,0.6,1:color2=0.6,0.2,0"),
                           QStringLiteral("37x21"), QStringLiteral("3")};

TEST(CodecOpenExr, EveryLayoutDecodesAsThePngOfItsPixels) {
    const QString oiiotool = tool("oiiotool");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("same.png"));
    run(oiiotool, kChecker + QStringList{"-d", "uint8", "-o", png});
    const Pixels expected = decodeImageFile(png).rgba.toVector();
    const QString greyPng = dir.filePath(QStringLiteral("grey.png"));
    run(oiiotool, kChecker + QStringList{"--ch", "R", "-d", "uint8", "-o", greyPng});
    const Pixels expectedGrey = decodeImageFile(greyPng).rgba.toVector();

    struct Case {
        const char* name;
        QStringList arguments;  // after the pattern
        const Pixels& expected;
    };
    const Case cases[] = {
        {"RGB half, scanlines", {"-d", "half"}, expected},
        {"RGB float, tiled", {"-d", "float", "--tile", "16", "16"}, expected},
        {"RGBA half, opaque", {"--ch", "R,G,B,A=1.0", "-d", "half"}, expected},
        {"Y float", {"--ch", "Y=R", "-d", "float"}, expectedGrey},
        {"YA half, tiled, opaque", {"--ch", "Y=R,A=1.0", "-d", "half", "--tile", "8", "8"}, expectedGrey},
        {"RGB half, data window away from the origin", {"--origin", "+5+7", "-d", "half"}, expected},
        {"RGB piz", {"-d", "half", "--compression", "piz"}, expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString exr = dir.filePath(QStringLiteral("source.exr"));
        run(oiiotool, kChecker + c.arguments + QStringList{"-o", exr});
        const DecodedImage decoded = decodeImageFile(exr);
        EXPECT_EQ(decoded.width, 37);
        EXPECT_EQ(decoded.height, 21);
        EXPECT_EQ(decoded.rgba.toVector(), c.expected);
    }

    // A multi-part file: its first part is the image.
    const QString first = dir.filePath(QStringLiteral("first.exr"));
    const QString second = dir.filePath(QStringLiteral("second.exr"));
    const QString both = dir.filePath(QStringLiteral("both.exr"));
    run(oiiotool, kChecker + QStringList{"-d", "half", "-o", first});
    run(oiiotool, {"--pattern", "constant:color=1,0,0", "37x21", "3", "-d", "half", "-o", second});
    run(oiiotool, {first, second, "--siappend", "-o", both});
    EXPECT_EQ(decodeImageFile(both).rgba.toVector(), expected);

    // Colour is stored premultiplied by alpha, as the source bytes are.
    const QString translucent = dir.filePath(QStringLiteral("translucent.exr"));
    run(oiiotool, {"--pattern", "constant:color=0.5,0.25,0.1,0.5", "2x1", "4", "-d", "float", "-o", translucent});
    EXPECT_EQ(decodeImageFile(translucent).rgba.toVector(), (Pixels{128, 64, 26, 128, 128, 64, 26, 128}));
}

// One-channel data written as a lone R, G or B is grey, as a lone Y is; two
// colour channels are still colour.
TEST(CodecOpenExr, ALoneColourChannelIsGreyAsALoneY) {
    const std::vector<float> heights{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.1f};
    const std::vector<std::uint8_t> grey = decodeImageBytes(test::uncompressedExr(3, 2, {{"Y", heights}})).rgba.toVector();
    ASSERT_EQ(grey.size(), 24u);
    EXPECT_EQ(grey[4 * 2], 128);  // 0.5 in every channel
    EXPECT_EQ(grey[4 * 2 + 1], 128);
    for (const char* lone : {"R", "G", "B"}) {
        SCOPED_TRACE(lone);
        EXPECT_EQ(decodeImageBytes(test::uncompressedExr(3, 2, {{lone, heights}})).rgba.toVector(), grey);
    }
    const std::vector<std::uint8_t> two = decodeImageBytes(test::uncompressedExr(3, 2, {{"G", heights}, {"R", heights}})).rgba.toVector();
    EXPECT_EQ(two[4 * 2 + 2], 0) << "no blue in a file of red and green";
}

TEST(CodecPfm, GreyAndColourInEitherByteOrderDecodeAsThePngOfTheirPixels) {
    const QString magick = tool("convert-im6.q16");
    const QString oiiotool = tool("oiiotool");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("same.png"));
    run(oiiotool, kChecker + QStringList{"-d", "uint8", "-o", png});
    const QString colour = dir.filePath(QStringLiteral("colour.pfm"));
    const QString grey = dir.filePath(QStringLiteral("grey.pfm"));
    const QString greyPng = dir.filePath(QStringLiteral("grey.png"));
    run(magick, {png, colour});
    run(magick, {png, "-channel", "R", "-separate", grey});
    run(magick, {png, "-channel", "R", "-separate", greyPng});
    const Pixels expected = decodeImageFile(png).rgba.toVector();
    const QByteArray bigEndian = test::readFileBytes(colour);
    ASSERT_TRUE(bigEndian.startsWith("PF\n37 21\n1.0\n")) << bigEndian.left(16).toStdString();
    EXPECT_EQ(decodeImageBytes(bigEndian).rgba.toVector(), expected);
    EXPECT_EQ(decodeImageFile(grey).rgba.toVector(), decodeImageFile(greyPng).rgba.toVector());

    // The same floats little-endian, as most renderers write them: a negative scale.
    QByteArray littleEndian = "PF\n37 21\n-1.0\n";
    const QByteArray floats = bigEndian.mid(13);
    for (qsizetype i = 0; i + 4 <= floats.size(); i += 4) {
        for (int b = 3; b >= 0; --b) littleEndian.append(floats[i + b]);
    }
    EXPECT_EQ(decodeImageBytes(littleEndian).rgba.toVector(), expected);
    EXPECT_EQ(reasonOf([&] { decodeImageBytes(littleEndian.chopped(4)); }), QStringLiteral("truncated or corrupt image"));
}

TEST(CodecFloatFormats, HostileHeadersAreRefusedBeforeAnyPixelBuffer) {
    const QString oiiotool = tool("oiiotool");
    QTemporaryDir dir;
    const QString exr = dir.filePath(QStringLiteral("small.exr"));
    run(oiiotool, {"--pattern", "constant:color=0.5,0.5,0.5", "4x4", "3", "-d", "half", "-o", exr});
    QByteArray claimed = test::readFileBytes(exr);
    const qsizetype window = claimed.indexOf(QByteArray("dataWindow\0box2i\0", 17));
    ASSERT_GT(window, 0);
    const qsizetype box = window + 17 + 4;  // after the attribute's size
    const auto putInt = [&](qsizetype at, std::int32_t v) {
        for (int b = 0; b < 4; ++b) claimed[at + b] = static_cast<char>((v >> (8 * b)) & 0xff);
    };
    putInt(box + 8, 199999);  // max x
    putInt(box + 12, 199999);  // max y
    const MemoryBudget budget{1ull << 30, 0};
    const QString exrReason = reasonOf([&] { decodeImageBytes(claimed, budget); });
    EXPECT_TRUE(exrReason.startsWith(QStringLiteral("image too large to bake: 200000 × 200000")) ||
                exrReason.startsWith(QStringLiteral("truncated or corrupt image")))
        << exrReason.toStdString();

    const QByteArray pfm = QByteArray("PF\n100000 90000\n-1.0\n") + QByteArray(64, '\0');
    EXPECT_TRUE(reasonOf([&] { decodeImageBytes(pfm, budget); }).startsWith(QStringLiteral("image too large to bake: 100000 × 90000")));
    for (const char* broken : {"PF\n-3 2\n-1.0\n", "Pf\n3 2\nnan\n", "PF\n3\n", "Pf\n0 5\n1\n    "}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(reasonOf([&] { decodeImageBytes(QByteArray(broken) + QByteArray(100, '\0')); })
                        .startsWith(QStringLiteral("unsupported or corrupt image")));
    }
}

// OpenEXR headers whose claims the file cannot hold are refused in one line
// before the library reads them; the same claims made true read right.
// A budget far above what any file here may honestly claim.
const MemoryBudget kRoomy{8ull << 30, 0};

TEST(CodecOpenExrClaims, DataWindowsTheFileCannotHoldAreRefused) {
    struct Case {
        const char* name;
        int storedWidth, height, claimedWidth;
    };
    // A few pixels under the header of a wide image: the library read past
    // its buffer (65537 wide: a crash), or decoded a huge frame of garbage.
    for (const Case& c : {Case{"65537 × 9", 2, 9, 65537}, Case{"4096 × 9", 2, 9, 4096}, Case{"1000000 × 16", 2, 16, 1000000}}) {
        SCOPED_TRACE(c.name);
        const QByteArray file = test::exrClaimingWindow(c.storedWidth, c.height, c.claimedWidth, c.height);
        EXPECT_EQ(reasonOf([&] { decodeImageBytes(file, kRoomy); }),
                  QStringLiteral("truncated or corrupt image (an OpenEXR data window of %1 × %2 px in a file of %3 bytes)")
                      .arg(c.claimedWidth)
                      .arg(c.height)
                      .arg(file.size()));
    }
}

TEST(CodecOpenExrClaims, TheSameWindowsWithTheirPixelsReadRight) {
    for (const int width : {4096, 65537}) {
        SCOPED_TRACE(width);
        const int height = 9;
        std::vector<float> grey(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<float>(i % 251) / 255.0f;
        const DecodedImage image = decodeImageBytes(test::uncompressedExr(width, height, {{"Y", grey}}), kRoomy);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        for (const std::size_t i : {std::size_t{0}, std::size_t{250}, std::size_t(width) * 4 + 3, grey.size() - 1}) {
            const auto level = static_cast<std::uint8_t>(i % 251);
            EXPECT_EQ(image.rgba[4 * i], level) << i;
            EXPECT_EQ(image.rgba[4 * i + 2], level) << i;
            EXPECT_EQ(image.rgba[4 * i + 3], 255) << i;
        }
    }
}

// Attributes whose inner numbers the library would size its buffers by, or
// which no reader knows: each refused in one line, before the library.
TEST(CodecOpenExrClaims, HostileHeaderAttributesAreRefusedInOneLine) {
    const QByteArray good = test::exrClaimingWindow(3, 2, 3, 2);
    ASSERT_EQ(decodeImageBytes(good, kRoomy).width, 3);
    const auto le32 = [](std::uint32_t v) {
        QByteArray out;
        for (int b = 0; b < 4; ++b) out.append(static_cast<char>((v >> (8 * b)) & 0xff));
        return out;
    };
    struct Case {
        const char* name;
        test::ExrAttribute attribute;
        const char* reason;
    };
    const Case cases[] = {
        {"a string vector claiming 2 GB", {"names", "stringvector", le32(0x7fffffff) + "ab"}, "truncated or corrupt image"},
        {"a preview claiming 65535² px", {"preview", "preview", le32(65535) + le32(65535) + "abcd"}, "unsupported or corrupt image: an OpenEXR preview larger than its attribute"},
        {"a channel list running past its attribute", {"channels", "chlist", QByteArray("R\0", 2) + le32(2) + le32(0)}, "truncated or corrupt image"},
        {"a channel of an unknown type", {"channels", "chlist", test::exrChannelList({"R"}, 7)}, "unsupported or corrupt image: an OpenEXR channel of unknown type"},
        {"a compression of code 10", {"compression", "compression", QByteArray(1, '\x0a')}, "unsupported or corrupt image: an unknown OpenEXR compression"},
        {"a random line order in scanlines", {"lineOrder", "lineOrder", QByteArray(1, '\x02')}, "unsupported or corrupt image: an unknown OpenEXR line order"},
        {"a data window of type string", {"dataWindow", "string", "0000111122223333"}, "unsupported or corrupt image: an OpenEXR dataWindow of type string"},
        {"a data window at -2^31", {"dataWindow", "box2i", test::exrBox(-2147483647 - 1, 0, 2, 1)}, "unsupported or corrupt image: an OpenEXR data window beyond ±2^30 px"},
        {"an inverted display window", {"displayWindow", "box2i", test::exrBox(5, 0, 2, 1)}, "unsupported or corrupt image: an empty OpenEXR display window"},
        {"a float of 5 bytes", {"pixelAspectRatio", "float", "12345"}, "unsupported or corrupt image: an OpenEXR float attribute of 5 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reasonOf([&] { decodeImageBytes(test::withExrAttribute(good, c.attribute), kRoomy); }), QString::fromUtf8(c.reason));
    }
    // An attribute whose size runs past the file.
    QByteArray cut = good;
    const qsizetype size = cut.indexOf(QByteArray("compression\0compression\0", 24)) + 24;
    cut.replace(size, 4, le32(100000));
    EXPECT_EQ(reasonOf([&] { decodeImageBytes(cut, kRoomy); }), QStringLiteral("truncated or corrupt image"));
}

// Tiles the library would make buffers of for every thread count towards
// the memory the read needs, so that the budget refuses them before it.
TEST(CodecOpenExrClaims, TheLibrarysChunkBuffersCountTowardsTheBudget) {
    QByteArray tiled = test::exrClaimingWindow(4, 4, 1, 1);
    tiled[5] = 0x02;  // the single-part tiled flag
    QByteArray tiles = QByteArray::fromHex("0000010000000100") + QByteArray(1, '\0');  // 65536 × 65536, one level
    tiled = test::withExrAttribute(tiled, {"tiles", "tiledesc", tiles});
    const QString reason = reasonOf([&] { decodeImageBytes(tiled, MemoryBudget{1ull << 30, 0}); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("image too large to bake: 1 × 1 px needs"))) << reason.toStdString();
}

}  // namespace
}  // namespace corvane
