// Each map writer, read back by a reader that is not ours: TGA by stb_image
// (the codec's TGA reader) and oiiotool, TIFF by Qt's libtiff reader, OpenEXR
// by the OpenEXR library itself; the same values come back.
#include "codec/codec_error.h"
#include "codec/writers/openexr_writer.h"
#include "codec/writers/file_text.h"
#include "codec/image_decoder.h"
#include "codec/map_export.h"
#include "codec/writers/map_writer.h"
#include "codec/writers/tga_writer.h"
#include "codec/writers/tiff_writer.h"
#include "pipeline/map_pipeline.h"
#include "tests/support/random_inputs.h"
#include "tests/support/test_images.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Pixels;

// A map of runs and noise with every alpha, so run-length and raw packets
// both occur and straight alpha must survive.
Pixels mapPixels(int width, int height) {
    // The cast stands first so that the product is computed in std::size_t, not in int.
    Pixels rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const std::size_t pixel = i / 4;
        // Pixels go in blocks of five, one block of run and then two of noise: pixels 0 to 4 are
        // equal, 5 to 14 vary, 15 to 19 are equal again.
        const bool run = (pixel / 5) % 3 == 0;
        // In a run the bytes are 40, 41, 42, 43 for each pixel, so neighbours match in all four
        // channels. The noise takes bits 7 to 14 of the product, which depends on the index alone,
        // so two calls with the same size give the same map.
        rgba[i] = static_cast<std::uint8_t>(run ? 40 + i % 4 : (i * 2654435761u) >> 7);
    }
    return rgba;
}

// Gives the form in which decodeImageBytes returns an image with alpha, so tests can compare it
// with straight input. The parameter is a copy, and the caller keeps its straight pixels.
Pixels premultiplied(Pixels rgba) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Adding 127 rounds to the nearest value instead of down: colour 200 at alpha 200 gives
        // 40127 / 255 = 157, where 40000 / 255 would be cut to 156. Alpha itself is not touched,
        // so it stays valid for all three colours.
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    }
    return rgba;
}

TEST(MapWriters, TgaIsRunLengthTopLeftWithTheFooterAndTheSamePixels) {
    // The sizes cover a single pixel, rows that each begin with a run (300 is a multiple of 15),
    // and a run that crosses a row end: at width 37, row 7 starts at pixel 259, the last of the
    // run 255 to 259.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{300, 7}, std::pair{37, 21}}) {
        SCOPED_TRACE(testing::Message() << width << " × " << height);
        const Pixels rgba = mapPixels(width, height);
        const QByteArray tga = encodeTga(rgba, width, height);
        EXPECT_EQ(tga[2], 10);                 // run-length true colour
        EXPECT_EQ(tga[17] & 0x20, 0x20);       // rows from the top
        // The length is passed because the signature ends in a zero byte, which a constructor that
        // stops at the terminator would drop: 17 characters and the zero make 18.
        EXPECT_TRUE(tga.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18)));
        // The file stores straight alpha and the decoder premultiplies, so the expected pixels
        // take the same step.
        EXPECT_EQ(decodeImageBytes(tga).rgba.toVector(), premultiplied(rgba));
    }
    // The 24-bit form of the packed file, opaque.
    const Pixels rgb{1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7};
    // Three equal pixels and one different one give the encoder both a run and a leftover pixel in
    // three-byte form; the decoder has to fill in alpha 255.
    EXPECT_EQ(decodeImageBytes(encodeTga(rgb, 4, 1, PixelLayout::rgb8)).rgba.toVector(),
              (Pixels{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 9, 8, 7, 255}));
    // TGA keeps its width in 16 bits, so 65535 is the largest it can state. The buffer has the
    // right size for 70000 pixels, which leaves the width as the one reason to refuse.
    EXPECT_THROW(encodeTga(Pixels(70000 * 4), 70000, 1), CodecError);

    // Another tool reads it the right way up.
    const QString oiiotool = QStandardPaths::findExecutable(QStringLiteral("oiiotool"));
    // A machine without oiiotool fails this test; it is not skipped.
    ASSERT_FALSE(oiiotool.isEmpty());
    QTemporaryDir dir;
    // At alpha 255 straight and premultiplied colours are the same, so the comparison does not
    // depend on how the other tool treats alpha.
    const Pixels opaque = [] {
        Pixels p = mapPixels(37, 21);
        for (std::size_t i = 3; i < p.size(); i += 4) p[i] = 255;
        return p;
    }();
    test::writeFileBytes(dir.filePath(QStringLiteral("map.tga")), encodeTga(opaque, 37, 21));
    // execute waits for the tool to end and returns its exit code, or a negative value if it could
    // not start or crashed, so zero also proves that back.png may be read next.
    ASSERT_EQ(QProcess::execute(oiiotool, {dir.filePath(QStringLiteral("map.tga")), "-o", dir.filePath(QStringLiteral("back.png"))}), 0);
    EXPECT_EQ(test::straightRgbaOf(dir.filePath(QStringLiteral("back.png"))), opaque);
}

TEST(MapWriters, TiffHoldsTheSameSamplesAtEightAndSixteenBits) {
    const Pixels rgba = mapPixels(130, 70);  // more than one strip
    EXPECT_EQ(decodeImageBytes(encodeTiff(rgba, 130, 70)).rgba.toVector(), premultiplied(rgba));
    std::vector<std::uint16_t> grey(130 * 70);
    // The product wraps at 65536, so both bytes of the samples vary: index 67 gives 65459 and
    // index 68 gives 66436 - 65536 = 900. As 977 is odd, no two of the 9100 samples are equal, and
    // a misplaced one shows.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint16_t>(i * 977);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(grey.data());
    // The encoder takes bytes, so the 16-bit samples are passed in the machine's own byte order
    // and the length is twice their number.
    const DecodedImage deep = decodeImageBytes(encodeTiff(ByteView(bytes, grey.size() * 2), 130, 70, PixelLayout::grey16));
    ASSERT_EQ(deep.rgba16.size(), grey.size() * 4);
    // The decoder widens grey to four 16-bit samples a pixel; the first of each four is compared
    // with the source.
    for (std::size_t i = 0; i < grey.size(); ++i) ASSERT_EQ(deep.rgba16[4 * i], grey[i]) << i;
    // A width of 131 asks for 70 more pixels than the buffer holds, and the encoder must throw
    // instead of reading past its end.
    EXPECT_THROW(encodeTiff(rgba, 131, 70), CodecError);
}

// Every channel of an OpenEXR file as the library reads it.
std::map<std::string, std::vector<float>> exrChannels(const QByteArray& exr, int& width, int& height) {
    // Declared before the input file, so it is destroyed after it: the file is closed by the time
    // the directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.exr"));
    test::writeFileBytes(path, exr);
    Imf::InputFile file(QFile::encodeName(path).constData());
    // Both corners of a data window are inclusive, hence the + 1: a window from 0 to 32 is 33
    // pixels wide.
    const Imath::Box2i window = file.header().dataWindow();
    width = window.max.x - window.min.x + 1;
    height = window.max.y - window.min.y + 1;
    std::map<std::string, std::vector<float>> channels;
    Imf::FrameBuffer buffer;
    for (auto it = file.header().channels().begin(); it != file.header().channels().end(); ++it) {
        // The library converts to the type the slice asks for, so a file of half floats would also
        // fill the vectors below. The stored type therefore has to be checked on its own.
        EXPECT_EQ(it.channel().type, Imf::FLOAT) << it.name();
        // The slice keeps a raw pointer into this vector. References into a std::map stay valid
        // while later channels are added, and the vector is given its full size before its address
        // is taken.
        std::vector<float>& values = channels[it.name()];
        values.resize(static_cast<std::size_t>(width) * height);
        // A slice's base is the address of pixel (0, 0), so this layout is for files whose data
        // window starts at the origin.
        buffer.insert(it.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(values.data()), sizeof(float), sizeof(float) * width));
    }
    EXPECT_EQ(file.header().compression(), Imf::ZIP_COMPRESSION);
    file.setFrameBuffer(buffer);
    // The vectors hold zeros until this call, which needs the frame buffer to be set first.
    file.readPixels(window.min.y, window.max.y);
    return channels;
}

TEST(MapWriters, OpenExrHoldsTheFieldItselfAndTheNormalMapsEncodedValues) {
    std::vector<float> heights(33 * 17);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<float>(i) / 1000.0f + 1e-7f;  // no 8-bit level
    int width = 0;
    int height = 0;
    const auto grey = exrChannels(encodeExrGrey(Field(heights), 33, 17), width, height);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
    ASSERT_EQ(grey.size(), 1u);
    // Exact equality is meant: 32-bit floats under lossless ZIP compression come back bit for bit.
    EXPECT_EQ(grey.at("Y"), heights);

    const Pixels normal = mapPixels(9, 4);
    const auto rgb = exrChannels(encodeExrRgb(normal, 9, 4), width, height);
    // Three channels, so the alpha of the input pixels is not written.
    ASSERT_EQ(rgb.size(), 3u);
    for (std::size_t i = 0; i < normal.size() / 4; ++i) {
        // The expected value is a float division by 255.0f, and the comparison has no tolerance,
        // so the writer's results must match it to the last bit.
        EXPECT_EQ(rgb.at("R")[i], normal[4 * i] / 255.0f);
        EXPECT_EQ(rgb.at("G")[i], normal[4 * i + 1] / 255.0f);
        EXPECT_EQ(rgb.at("B")[i], normal[4 * i + 2] / 255.0f);
    }
}

TEST(MapWriters, AnExportPlanNamesAndEncodesEachFileInTheChosenFormat) {
    const Pixels grey = [] {
        Pixels p(6 * 4 * 4);
        // Grey rises by 10 a pixel, from 0 to 230 over the 24 pixels, with alpha 255.
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i / 4 * 10);
        return p;
    }();
    std::vector<float> field(6 * 4);
    for (std::size_t i = 0; i < field.size(); ++i) field[i] = static_cast<float>(i) / 23.0f;
    // The normal map comes with an empty field, so its export in each format below has to work
    // from the encoded pixels alone.
    const std::vector<MapForExport> maps{{MapKind::ao, Bytes(grey), Field(field), 6, 4},
                                         {MapKind::normal, Bytes(grey), Field(), 6, 4},
                                         {MapKind::roughness, Bytes(grey), Field(field), 6, 4}};
    ExportOptions options;
    options.orm = true;
    // The names are in the expected order of the plan: the maps as given, then the packed file.
    const struct {
        MapFileFormat format;
        QStringList names;
    } cases[] = {
        {MapFileFormat::png, {"ambient-occlusion-map.png", "normal-map.png", "roughness-map.png", "orm-map.png"}},
        {MapFileFormat::tga, {"ambient-occlusion-map.tga", "normal-map.tga", "roughness-map.tga", "orm-map.tga"}},
        {MapFileFormat::tiff, {"ambient-occlusion-map.tif", "normal-map.tif", "roughness-map.tif", "orm-map.tif"}},
        // The packed file is a picture for engines, not data: PNG beside OpenEXR maps.
        {MapFileFormat::exr, {"ambient-occlusion-map.exr", "normal-map.exr", "roughness-map.exr", "orm-map.png"}},
    };
    for (const auto& c : cases) {
        options.fileFormat = std::string(mapFileFormatInfo(c.format).name);
        SCOPED_TRACE(mapFileFormatInfo(c.format).label.data());
        const std::vector<FileSetEntry> files = planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{});
        QStringList names;
        for (const FileSetEntry& file : files) names << file.fileName;
        EXPECT_EQ(names, c.names);
        for (const FileSetEntry& file : files) {
            // The OpenEXR files are passed over here, but the packed PNG planned beside them is
            // still decoded.
            if (c.format == MapFileFormat::exr && file.fileName.endsWith(QLatin1String(".exr"))) continue;
            EXPECT_EQ(decodeImageBytes(file.bytes()).width, 6) << file.fileName.toStdString();
        }
    }
    // A format that cannot hold an option is refused before anything is made.
    for (const char* format : {"tga", "exr"}) {
        options.fileFormat = format;
        options.depth16 = true;
        EXPECT_THROW(planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{}), CodecError);
    }
    // depth16 is still on from the loop above, so this shows that TIFF accepts what TGA and
    // OpenEXR refuse: three maps and the packed file.
    options.fileFormat = "tiff";
    EXPECT_EQ(planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{}).size(), 4u);
}

TEST(MapWriters, EachNamedFormatHasOneRecordThatKnowsItsOwnFiles) {
    const Pixels rgba = mapPixels(3, 2);
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        SCOPED_TRACE(info.label.data());
        const auto records = std::count_if(allMapWriters().begin(), allMapWriters().end(),
                                           [&](const MapWriter& writer) { return writer.format == info.format; });
        // The lookup below returns one record for a format, so a second record for the same format
        // would be ambiguous.
        ASSERT_EQ(records, 1);
        const MapWriter& writer = mapWriter(info.format);
        ASSERT_TRUE(writer.holds(PixelLayout::rgba8));
        const QByteArray file = writer.encode(MapImage{rgba, nullptr, 3, 2}, WriteOptions{});
        // Addresses are compared, so the first eight bytes must lead back to the very record that
        // wrote the file, not just to one with the same format.
        EXPECT_EQ(&mapWriterForHead(QByteArrayView(file).first(8)), &writer);
    }
}

TEST(MapWriters, EveryFormatCarriesTheProvenanceWhereTheReaderFindsIt) {
    const Pixels grey = mapPixels(6, 4);
    const std::vector<MapForExport> maps{{MapKind::ao, Bytes(grey), Field(std::vector<float>(24, 0.5f)), 6, 4},
                                         {MapKind::roughness, Bytes(grey), Field(std::vector<float>(24, 0.25f)), 6, 4}};
    // The recipe is itself JSON with quotes in it, so it has to survive being carried as text in
    // each format.
    const Provenance provenance{{QStringLiteral("wall.png"), 1234, 5678}, R"({"format":"corvane-recipe"})", std::nullopt, std::nullopt};
    const QByteArray expected = provenanceJson(provenance);
    QTemporaryDir dir;
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        const MapFileFormat format = info.format;
        SCOPED_TRACE(info.label.data());
        ExportOptions options;
        options.fileFormat = std::string(mapFileFormatInfo(format).name);
        options.orm = true;
        for (const FileSetEntry& file : planExport(maps, SourceForExport{}, options, QStringLiteral("wall"), provenance)) {
            SCOPED_TRACE(file.fileName.toStdString());
            const QString path = dir.filePath(file.fileName);
            const QByteArray bytes = file.bytes();
            test::writeFileBytes(path, bytes);
            EXPECT_EQ(readFileText(path, kProvenanceKeyword), expected);
            EXPECT_EQ(readFileText(path, "Software"), softwareText());
            // A keyword that was not written gives nothing, even in a file that does hold other
            // texts.
            EXPECT_FALSE(readFileText(path, "Comment"));
            // The texts leave the pixels as they were.
            if (!file.fileName.endsWith(QLatin1String(".exr"))) {
                EXPECT_EQ(decodeImageBytes(bytes).width, 6);
            }
        }
    }
    // A TGA that lies about its texts, or is cut short, holds none; so does a file we did not write.
    QByteArray tga = encodeTga(grey, 6, 4, PixelLayout::rgba8, provenanceTexts(provenance));
    // Each call changes one byte of a fresh copy, so the damage from one check does not carry over
    // to the next.
    const auto lying = [&](qsizetype at, char byte) {
        QByteArray copy = tga;
        copy[at] = byte;
        test::writeFileBytes(dir.filePath(QStringLiteral("lying.tga")), copy);
        return readFileText(dir.filePath(QStringLiteral("lying.tga")), kProvenanceKeyword);
    };
    // The last 26 bytes are the TGA footer: four bytes of extension offset, four of developer
    // directory offset, then the signature. Offsets are little-endian, so byte 7 is the top byte
    // of the directory offset, and 0x7f there puts it beyond two billion.
    EXPECT_FALSE(lying(tga.size() - 26 + 7, '\x7f'));  // the directory far past the end
    EXPECT_FALSE(lying(tga.size() - 26 - 1, '\x7f'));  // the provenance's length past the end
    // Cutting 30 bytes takes off the whole 26-byte footer and the four bytes before it, so there
    // is no signature left to find the texts by.
    test::writeFileBytes(dir.filePath(QStringLiteral("cut.tga")), tga.left(tga.size() - 30));
    EXPECT_FALSE(readFileText(dir.filePath(QStringLiteral("cut.tga")), kProvenanceKeyword));
    // A TGA's first bytes are no signature: one that happens to start with
    // TIFF's "MM" is still read as the TGA it is.
    QByteArray mm = tga;
    mm[0] = 'M';
    mm[1] = 'M';
    test::writeFileBytes(dir.filePath(QStringLiteral("mm.tga")), mm);
    // Byte 0 of a TGA is the length of its ID field, so this header now describes another layout.
    // The texts are still found because the way to them starts at the footer.
    EXPECT_EQ(readFileText(dir.filePath(QStringLiteral("mm.tga")), kProvenanceKeyword), expected);
    test::writeFileBytes(dir.filePath(QStringLiteral("plain.tga")), encodeTga(grey, 6, 4));
    EXPECT_FALSE(readFileText(dir.filePath(QStringLiteral("plain.tga")), kProvenanceKeyword));
    // No file of this name was written; a path that cannot be opened gives nothing, like a file
    // without the text.
    EXPECT_FALSE(readFileText(dir.filePath(QStringLiteral("missing.exr")), kProvenanceKeyword));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// With every map at 16 bits, each file holds the 16-bit form of the map it
// replaces: rounded to 8 bits it is the 8-bit map, and the normal map's
// samples are its vectors, v × 32767.5 + 32767.5, of unit length.
TEST(MapWriters, EveryMapAtSixteenBitsRoundsToItsEightBitMap) {
    const int w = 37;
    const int h = 23;
    const Pixels source = fixtures::photoLikeImage(w, h, 16);
    std::vector<MapForExport> maps;
    for (MapKind kind : kAllMapKinds) {
        const MapSettings settings = MapSettings::defaults(kind);
        const BakeResult result = bakeMap(kind, ByteView(source), w, h, settings);
        // The export gets the green direction and slope strength that the bake used, so both
        // depths of the normal map describe the same vectors.
        maps.push_back({kind, mapBytes(kind, result), result.field(), w, h, settings.directXGreen, settings.slopeStrength});
    }
    ExportOptions options;
    options.depth16 = true;
    options.depth16All = true;
    for (const char* format : {"png", "tiff"}) {
        options.fileFormat = format;
        const std::vector<FileSetEntry> files = planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{});
        // The loop pairs files[m] with maps[m], so another number of files has to stop the test
        // here.
        ASSERT_EQ(files.size(), maps.size());
        for (std::size_t m = 0; m < maps.size(); ++m) {
            SCOPED_TRACE(std::string(format) + " " + std::string(name(maps[m].kind)));
            const DecodedImage decoded = decodeImageBytes(files[m].bytes());
            ASSERT_TRUE(decoded.rgba16.hasValue());
            const Bytes& eight = maps[m].rgba;
            for (std::size_t p = 0; p < static_cast<std::size_t>(w * h); ++p) {
                const std::uint16_t* px = decoded.rgba16.data() + 4 * p;
                for (int c = 0; c < 3; ++c) {
                    // 65535 / 255 = 257, so the 8-bit level v stands at 257 × v: 32896 / 257 =
                    // 128. One level of difference is allowed because the two forms are rounded
                    // separately.
                    ASSERT_LE(std::abs(static_cast<int>(std::lround(px[c] / 257.0)) - eight[4 * p + c]), 1) << p << " " << c;
                }
                if (maps[m].kind != MapKind::normal) {
                    // A grey map must equal its field's 16-bit form exactly, and the length check
                    // below has meaning for vectors alone.
                    ASSERT_EQ(px[0], fieldToGray16(maps[m].field)[p]);
                    continue;
                }
                double length = 0;
                // Undoes the encoding: 0 becomes -1 and 65535 becomes 1. Rounding to 16 bits moves
                // a component by at most 0.5 / 32767.5, about 0.000015, well inside the tolerance;
                // rounding to 8 bits can move it by about 0.004.
                for (int c = 0; c < 3; ++c) length += std::pow(px[c] / 32767.5 - 1, 2);
                ASSERT_NEAR(std::sqrt(length), 1.0, 1e-4);
            }
        }
    }
    // Height and bump alone keep the other maps at 8 bits.
    options.fileFormat = "png";
    options.depth16All = false;
    const std::vector<FileSetEntry> files = planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{});
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const bool sixteen = maps[m].kind == MapKind::height || maps[m].kind == MapKind::bump;
        // Whether the decoder returns 16-bit samples at all tells the depth of the file. depth16
        // is still on, which is what keeps height and bump deep.
        EXPECT_EQ(decodeImageBytes(files[m].bytes()).rgba16.hasValue(), sixteen) << name(maps[m].kind);
    }
    // A TGA refuses every map at 16 bits as it refuses height and bump.
    options.fileFormat = "tga";
    options.depth16All = true;
    EXPECT_THROW(planExport(maps, SourceForExport{}, options, QStringLiteral("brick"), Provenance{}), CodecError);
}

}  // namespace
}  // namespace corvane
