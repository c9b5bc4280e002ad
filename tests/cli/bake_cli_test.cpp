// Runs the real corvane-bake on real files and checks that what it writes is
// exactly what the pipeline computes from the same decoded pixels.
#include "codec/writers/openexr_writer.h"
#include "codec/image_decoder.h"
#include "codec/image_formats.h"
#include "codec/writers/file_text.h"
#include "codec/writers/png_text.h"
#include "codec/provenance.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/style_presets.h"
#include "pipeline/export_maps.h"
#include "pipeline/naming_presets.h"
#include "prepare/prepare_source.h"
#include "spectral/integrated_surface.h"
#include "tests/support/tiling_fixtures.h"
#include "tests/support/format_files.h"
#include "tests/support/hill.h"
#include "tests/support/openexr_files.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <set>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace corvane {
namespace {

using test::Pixels;

// The kinds as a vector, for helpers that take one. It keeps the order of kAllMapKinds, which the
// -v test relies on when it matches lines by index.
const std::vector<MapKind> kAllKinds(kAllMapKinds.begin(), kAllMapKinds.end());

// A string_view need not end in a zero byte, so its length is passed along.
QString qtext(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }
// The name a map gets when no naming option is given.
QString mapName(MapKind kind) { return QString::fromStdString(mapFileName(kind)); }

// The exit code stays -1 when the program crashed or ran out of time. No test expects that value,
// so a check for 0, 1 or 2 then fails as well.
struct BakeRun {
    int exitCode = -1;
    QString out;
    QString err;
    // Empty parts are skipped, so the newline at the end of the output does not count as a line of
    // its own.
    QStringList errLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// GoogleTest makes a new fixture for each test, so each starts with an empty temporary folder that
// is removed afterwards. The helpers take names relative to that folder and the program runs
// inside it, so one name serves as an argument, in expected messages and for reading the result.
class BakeCli : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Creates the parent folders as well, so names such as nested/b.v2.png work. The name is
    // returned unchanged, ready to be used as an argument.
    QString writeInput(const QString& name, const QByteArray& bytes) const {
        QDir(dir_.path()).mkpath(QFileInfo(name).path());
        test::writeFileBytes(path(name), bytes);
        return name;
    }

    // Runs in the temporary folder, so relative names are what the user typed.
    BakeRun bake(const QStringList& arguments, const std::function<void()>& inChild = {}) const {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.setProgram(QStringLiteral(CORVANE_BAKE_PATH));
        process.setArguments(arguments);
        // The modifier runs in the child between fork and exec. It should therefore keep to simple
        // system calls, and what it changes there, such as limits or standard input, does not
        // touch the test process.
        if (inChild) process.setChildProcessModifier(inChild);
        process.start();
        // A hanging program becomes a failure after two minutes instead of blocking the suite. The
        // QProcess destructor kills a child that is still running.
        const bool finished = process.waitForFinished(120000);
        BakeRun run;
        // A death by signal is reported here too and not mistaken for an exit code. The failure is
        // not fatal to the caller, which gets the untouched result with exit code -1.
        if (!finished || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "corvane-bake did not exit normally: " << arguments.join(' ').toStdString();
            return run;
        }
        run.exitCode = process.exitCode();
        // The two streams are kept apart, because tests check that progress goes to standard error
        // and data to standard output. Both are decoded as UTF-8, which messages with × need.
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would show
    // up. Subfolders are not listed, and a folder that does not exist gives an empty list. The
    // order is by name, so lists compared with this one have to be sorted.
    QStringList filesIn(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // What the pipeline makes of the input as the codec decodes it: from its
    // 16-bit pixels when it has them.
    Pixels pipelineMap(const QString& input, MapKind kind, const MapSettings& settings) const {
        const DecodedImage source = decodeImageFile(path(input));
        // The choice has to be the one the program makes. Taking the 8-bit pixels of a 16-bit
        // source would give other heights, and exact comparison would fail.
        const BakeResult result = source.rgba16 ? bakeMap(kind, source.rgba16.view(), source.width, source.height, settings)
                                                : bakeMap(kind, source.rgba.view(), source.width, source.height, settings);
        return mapBytes(kind, result).toVector();
    }

    // Checks one written map: an 8-bit RGBA PNG of the source's size holding
    // exactly `expected`.
    void expectMap(const QString& file, const Pixels& expected, int width, int height) const {
        SCOPED_TRACE(file.toStdString());
        // Type and depth are read from the file's own header, since a decoder would convert them
        // away. In PNG, colour type 6 is RGB with alpha.
        const test::PngHeader header = test::readPngHeader(test::readFileBytes(path(file)));
        EXPECT_EQ(header.colourType, 6);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(header.height, static_cast<std::uint32_t>(height));
        // Pixels are compared and not file bytes, so the check does not depend on how the PNG was
        // compressed or what text it carries.
        EXPECT_EQ(test::straightRgbaOf(path(file)), expected);
    }

    // Sorted by name to match filesIn, whatever order the kinds come in.
    QStringList mapNames(const std::vector<MapKind>& kinds) const {
        QStringList names;
        for (MapKind kind : kinds) names << mapName(kind);
        names.sort();
        return names;
    }

    QTemporaryDir dir_;
};

TEST_F(BakeCli, BakesAllSixKindsExactlyAsThePipelineWithALineAndASummary) {
    const QString input = writeInput(QStringLiteral("brick.png"), test::noisePng(13, 7, 11));
    // Neither maps nor maps/deep exists yet, so the run has to create both levels.
    const BakeRun run = bake({input, QStringLiteral("-o"), QStringLiteral("maps/deep")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());

    // The full list is compared, so an extra or leftover file fails the test as much as a missing
    // one.
    EXPECT_EQ(filesIn(QStringLiteral("maps/deep")), mapNames(kAllKinds));
    for (MapKind kind : kAllKinds) {
        expectMap(QStringLiteral("maps/deep/") + mapName(kind), pipelineMap(input, kind, MapSettings::defaults(kind)),
                  13, 7);
    }
    const QStringList lines = run.errLines();
    // One line for the input and one for the summary. The times vary from run to run, so the
    // patterns fix only their shape, two decimals and a unit.
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[1/1\\] brick\\.png: 6 maps in \\d+\\.\\d\\d s$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Baked 1 of 1 input in \\d+\\.\\d\\d s$")).match(lines[1]).hasMatch())
        << lines[1].toStdString();

    // -v adds a line per kind, in kind order, before the input's own line.
    const BakeRun verbose = bake({input, QStringLiteral("-v"), QStringLiteral("-o"), QStringLiteral("maps/verbose")});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
    const QStringList verboseLines = verbose.errLines();
    // Six kinds, the input's own line and the summary make eight.
    ASSERT_EQ(verboseLines.size(), 8) << verbose.err.toStdString();
    for (std::size_t i = 0; i < kAllKinds.size(); ++i) {
        const QRegularExpression line(QStringLiteral("^brick\\.png: %1 \\d+ ms$")
                                          .arg(QRegularExpression::escape(qtext(label(kAllKinds[i])))));
        // Line i has to belong to kind i, so this checks the order along with the wording.
        EXPECT_TRUE(line.match(verboseLines[static_cast<qsizetype>(i)]).hasMatch()) << verboseLines[static_cast<qsizetype>(i)].toStdString();
    }
    EXPECT_TRUE(verboseLines[6].startsWith(QStringLiteral("[1/1] brick.png: 6 maps in ")));
}

TEST_F(BakeCli, KindsPresetAndSetsChangeTheBakeAsThePipelineDoes) {
    const QString input = writeInput(QStringLiteral("wall.png"), test::noisePng(17, 9, 5));
    // The indices have to agree with the names used in the cases below: entry 0 is Soft and entry
    // 2 is Deep detail. If the preset list were reordered, the expected settings would no longer
    // match the arguments.
    const StylePreset& soft = stylePresets()[0];
    const StylePreset& deep = stylePresets()[2];
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<MapKind> kinds;
        // Applied to the defaults of each kind in the case, to build the settings the arguments
        // should lead to.
        std::function<void(MapSettings&)> change;  // empty: the defaults
    };
    const Case cases[] = {
        {"-k repeated and out of order", {"-k", "normal", "-k", "ao", "-k", "normal"}, {MapKind::ao, MapKind::normal}, {}},
        {"a preset", {"--preset", "Deep detail", "-k", "ao", "-k", "cavity"}, {MapKind::ao, MapKind::cavity},
         [&](MapSettings& s) { applyPreset(deep, s); }},
        {"sets apply after the preset, in order",
         {"--set", "blurRadius=0", "--preset", "Soft", "--set", "contrast=1.5", "--set", "seamless=false", "--set",
          "contrast=1.75", "-k", "height", "-k", "roughness"},
         {MapKind::height, MapKind::roughness},
         [&](MapSettings& s) {
             // The preset comes first although --set blurRadius=0 stands before --preset on the
             // command line, so the assignment survives it. Of the two contrast values, 1.5 and
             // then 1.75, the later one counts.
             applyPreset(soft, s);
             s.blurRadius = 0;
             s.seamless = false;
             s.contrast = 1.75;
         }},
        {"attached values and booleans", {"--kind=normal", "--set=directXGreen=true", "--set", "slopeStrength=4.5e0"},
         {MapKind::normal},
         [](MapSettings& s) {
             // One value is attached with = and the other follows as its own word; both forms must
             // work. 4.5e0 is plain 4.5 in exponent form.
             s.directXGreen = true;
             s.slopeStrength = 4.5;
         }},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, so the file list below shows only what that case
        // wrote.
        const QString out = QStringLiteral("out%1").arg(caseNumber++);
        const BakeRun run = bake(c.arguments + QStringList{QStringLiteral("-q"), QStringLiteral("-o"), out, input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << "quiet, yet: " << run.err.toStdString();
        // Repeated kinds give one file each: for normal, ao, normal only two files are expected.
        EXPECT_EQ(filesIn(out), mapNames(c.kinds));
        bool differsFromDefaults = false;
        for (MapKind kind : c.kinds) {
            MapSettings settings = MapSettings::defaults(kind);
            if (c.change) c.change(settings);
            const Pixels expected = pipelineMap(input, kind, settings);
            expectMap(out + QLatin1Char('/') + mapName(kind), expected, 17, 9);
            // Collected over the kinds of the case: it is enough that one of them comes out
            // different from a default bake.
            differsFromDefaults |= expected != pipelineMap(input, kind, MapSettings::defaults(kind));
        }
        // Without this, a case whose options had no effect on the image would pass even if the
        // program ignored them. The first case has no change function, so there the maps must
        // equal the defaults.
        EXPECT_EQ(differsFromDefaults, bool(c.change)) << "the case must show its options at work";
    }
}

// What a renderer reads from the written file: on the hill's flank facing the
// top of the image, green above 128 by default (OpenGL) and below with the switch.
TEST_F(BakeCli, HillNormalMapIsOpenGlStyleByDefaultAndDirectXWithTheSwitch) {
    constexpr int size = 64;
    const QString input = writeInput(QStringLiteral("hill.png"), test::hillPng(size));
    // One texel on the flank facing the top edge and one on the flank facing the bottom edge.
    // Their green values lie on opposite sides of 128, and the switch exchanges them.
    const fixtures::Texel top = fixtures::hillFlank(size, fixtures::Side::top);
    const fixtures::Texel bottom = fixtures::hillFlank(size, fixtures::Side::bottom);
    struct Case {
        const char* name;
        QStringList options;
        bool topGreenAbove128;
    };
    const Case cases[] = {
        {"default", {}, true},
        {"DirectX switch", {QStringLiteral("--set"), QStringLiteral("directXGreen=true")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces become hyphens, so the second case writes to out-DirectX-switch.
        const QString out = QStringLiteral("out-") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        const BakeRun run = bake(c.options + QStringList{QStringLiteral("-q"), QStringLiteral("--kind"), QStringLiteral("normal"),
                                                         QStringLiteral("-o"), out, input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const Pixels written = test::straightRgbaOf(path(out + QStringLiteral("/normal-map.png")));
        // Fatal, because the two lines below index into the pixels and a smaller image would be
        // read out of bounds.
        ASSERT_EQ(written.size(), std::size_t{4 * size * size});
        // Four bytes per texel, row by row, with green second. For a texel at x = 32, y = 10 in
        // the 64-pixel image the index is 4 × (10 × 64 + 32) + 1 = 2689.
        const int topGreen = written[4 * (top.y * size + top.x) + 1];
        const int bottomGreen = written[4 * (bottom.y * size + bottom.x) + 1];
        // With the flag true the top must be above 128 and the bottom below it; with the flag
        // false neither may hold. Checking both flanks rules out a constant shift of the green
        // channel.
        EXPECT_EQ(topGreen > 128, c.topGreenAbove128) << "top flank green " << topGreen;
        EXPECT_EQ(bottomGreen < 128, c.topGreenAbove128) << "bottom flank green " << bottomGreen;
    }
}

TEST_F(BakeCli, EachFormatIsBakedFromItsPremultipliedFirstFrame) {
    MapSettings settings = MapSettings::defaults(MapKind::height);
    settings.blurRadius = 0;  // each pixel's height then follows its own luminance
    // The expected pixels come with each case and not from the decoder, so a format that is
    // decoded wrongly fails here. In the tests that use pipelineMap the same decoder stands on
    // both sides of the comparison.
    for (const test::FormatCase& c : test::formatCases()) {
        SCOPED_TRACE(c.name);
        const QString input = writeInput(c.fileName, c.bytes);
        // The file name, extension included, becomes part of the folder name, which keeps the
        // formats' results apart.
        const QString out = QStringLiteral("out-") + c.fileName;
        const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("height"), QStringLiteral("--set"),
                              QStringLiteral("blurRadius=0"), QStringLiteral("-o"), out, input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const Pixels expected =
            mapBytes(MapKind::height, bakeMap(MapKind::height, c.expected, c.width, c.height, settings)).toVector();
        expectMap(out + QStringLiteral("/height-map.png"), expected, c.width, c.height);
    }
}

// Only the red byte of each pixel is looked at, which is enough for a grey map where the three
// colours are equal.
std::set<std::uint8_t> greyLevels(const Pixels& rgba) {
    std::set<std::uint8_t> levels;
    for (std::size_t i = 0; i < rgba.size(); i += 4) levels.insert(rgba[i]);
    return levels;
}

// 200 steps of one 16-bit level each, all within one 8-bit level: the levels
// stretch them over most of the grey range, which only the 16-bit values fill.
TEST_F(BakeCli, ASixteenBitRippleKeepsItsLevels) {
    // The ramp runs from 30000 to 30199, which is 0.45777 to 0.46081 of 65535. The black and white
    // points 0.4577 and 0.4609 used below lie just outside it, so the ramp is stretched over
    // nearly the whole range.
    const QByteArray deep = test::greyRamp16Png(200, 30000);
    const QString deepInput = writeInput(QStringLiteral("ripple16.png"), deep);
    // The same picture reduced to 8 bits before it is baked. An 8-bit step is 257 levels of 16
    // bits, more than the 200 of the ramp, so the steps are lost.
    const QString flatInput = writeInput(QStringLiteral("ripple8.png"),
                                         test::encodeWithQt(QImage::fromData(deep).convertToFormat(QImage::Format_Grayscale8)));
    const QStringList levels{QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("height"),
                             QStringLiteral("--set"), QStringLiteral("blurRadius=0"), QStringLiteral("--set"),
                             QStringLiteral("blackPoint=0.4577"), QStringLiteral("--set"), QStringLiteral("whitePoint=0.4609")};
    MapSettings settings = MapSettings::defaults(MapKind::height);
    settings.blurRadius = 0;
    settings.blackPoint = 0.4577;
    settings.whitePoint = 0.4609;
    for (const QString& input : {deepInput, flatInput}) {
        ASSERT_EQ(bake(levels + QStringList{QStringLiteral("-o"), QStringLiteral("out-") + input, input}).exitCode, 0);
        // Each expected map is made from the pixels its own file holds: 16-bit values for the
        // first, 8-bit values for the second. Both must match exactly, so the 8-bit input is
        // checked as well and is not just the poor example.
        expectMap(QStringLiteral("out-") + input + QStringLiteral("/height-map.png"), pipelineMap(input, MapKind::height, settings), 200, 1);
    }
    // The stretched ramp covers about 200 of 210 levels, or some 240 greys of 256, and 180 leaves
    // room for the tone steps. The 8-bit copy cannot show more than two. If the 16-bit values were
    // dropped on the way, the first count would fall to that too.
    EXPECT_GT(greyLevels(test::straightRgbaOf(path(QStringLiteral("out-ripple16.png/height-map.png")))).size(), 180u);
    EXPECT_LE(greyLevels(test::straightRgbaOf(path(QStringLiteral("out-ripple8.png/height-map.png")))).size(), 2u);
}

// The source beside its maps under a base colour name, with the pixels as
// read: an opaque input exactly, a transparent one with straight alpha.
TEST_F(BakeCli, BaseColourIsTheInputAsReadUnderANameMaterialToolsTakeForColour) {
    const Pixels opaque = test::patternPixels(12, 8);
    const Pixels translucent = test::patternPixels(12, 8, true);
    struct Case {
        const char* what;
        QStringList options;
        // A reference, so the two pixel arrays have to outlive the cases. The address is also used
        // further down to tell the opaque case from the other.
        const Pixels& pixels;
        const char* baseColour;
    };
    const Case cases[] = {
        {"plain names", {}, opaque, "base-color-map.png"},
        {"engine names", {QStringLiteral("--name"), QString::fromUtf8(kEngineNamePattern.data())}, translucent,
         "brick_colour_color.png"},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = QStringLiteral("out%1").arg(caseNumber++);
        // This QImage uses the array's memory without copying it, so the pixels must stay alive
        // until the image is encoded. The row length is given explicitly as 12 × 4 = 48 bytes.
        QImage image(c.pixels.data(), 12, 8, 12 * 4, QImage::Format_RGBA8888);
        const QString input = writeInput(QStringLiteral("brick_colour.png"), test::encodeWithQt(image));
        const BakeRun run = bake(c.options + QStringList{QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("normal"),
                                                         QStringLiteral("--base-colour"), QStringLiteral("-o"), out, input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString file = out + QLatin1Char('/') + QString::fromUtf8(c.baseColour);
        // The normal map and the base colour file. Both are in the same folder and follow the same
        // naming, plain or engine.
        EXPECT_EQ(filesIn(out).size(), 2);
        EXPECT_TRUE(filesIn(out).contains(QString::fromUtf8(c.baseColour))) << filesIn(out).join(' ').toStdString();
        // Checks the file against the decoder's pixels with alpha divided out again. The loop
        // below compares with the original pixels too, which would expose an error shared by the
        // decoder and this expectation.
        expectMap(file, straightRgba8(decodeImageFile(path(input)).rgba.view()), 12, 8);
        // Colour as in the file, not darkened by alpha: within what 8-bit premultiplication keeps.
        const Pixels written = test::straightRgbaOf(path(file));
        for (std::size_t i = 0; i < written.size(); i += 4) {
            const int alpha = c.pixels[i + 3];
            ASSERT_EQ(written[i + 3], alpha) << i / 4;
            // Premultiplying rounds by up to half a step, and dividing by alpha magnifies that to
            // 255 / (2 × alpha). For alpha 255 the slack is 0 + 1 = 1, and for alpha 51 it is 305
            // / 102 = 2, plus 1, so 3. At alpha 0 the colour is gone and whatever value is written
            // passes.
            const int slack = alpha == 0 ? 255 : (255 + alpha - 1) / (2 * alpha) + 1;
            for (std::size_t k = 0; k < 3; ++k) ASSERT_LE(std::abs(written[i + k] - c.pixels[i + k]), slack) << i / 4;
        }
        // With alpha 255 nothing is lost by premultiplying, so here equality without slack is
        // required.
        if (&c.pixels == &opaque) {
            EXPECT_EQ(written, opaque);
        }
    }
}

// The opt-in files: names from the pattern, height and bump as 16-bit grey
// holding the rounded field, the packed ORM with the AO and roughness bytes.
TEST_F(BakeCli, NamesSixteenBitHeightAndBumpAndThePackedOrmRoundTrip) {
    const Pixels pixels = test::patternPixels(24, 18);
    const QString input = writeInput(QStringLiteral("brick.tga"), test::tgaFile(pixels, 24, 18, {}));
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("--name"), QString::fromUtf8(kEngineNamePattern.data()),
                              QStringLiteral("--depth16"), QStringLiteral("--orm"), QStringLiteral("0.25"), QStringLiteral("-o"),
                              QStringLiteral("out"), input});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Six maps and the packed file, all from one pattern with the source's name in front. The list
    // is in name order because filesIn sorts it.
    EXPECT_EQ(filesIn(QStringLiteral("out")),
              (QStringList{"brick_ao.png", "brick_bump.png", "brick_cavity.png", "brick_height.png", "brick_normal.png",
                           "brick_orm.png", "brick_roughness.png"}));

    const DecodedImage source = decodeImageFile(path(input));
    for (MapKind kind : {MapKind::height, MapKind::bump}) {
        SCOPED_TRACE(std::string(name(kind)));
        const QString file = path(QStringLiteral("out/brick_%1.png").arg(qtext(name(kind))));
        // Colour type 0 is grey without alpha, so these two files differ from the usual 8-bit RGBA
        // maps in both type and depth.
        const test::PngHeader header = test::readPngHeader(test::readFileBytes(file));
        EXPECT_EQ(header.colourType, 0);
        EXPECT_EQ(header.bitDepth, 16);
        const QImage grey = QImage(file);
        // Fatal, because the loop reads the rows as 16-bit values, which is right only for this
        // format.
        ASSERT_EQ(grey.format(), QImage::Format_Grayscale16);
        std::vector<std::uint16_t> written;
        for (int y = 0; y < grey.height(); ++y) {
            // Rows of a QImage may have padding at the end, so each is copied by its width and not
            // the image as one block.
            const auto* row = reinterpret_cast<const std::uint16_t*>(grey.constScanLine(y));
            written.insert(written.end(), row, row + grey.width());
        }
        // Taken from the 8-bit pixels, which is what this TGA holds. The extra depth in the file
        // comes from the height field that the bake computes, not from the source.
        const BakeResult baked = bakeMap(kind, source.rgba.view(), 24, 18, MapSettings::defaults(kind));
        EXPECT_EQ(written, fieldToGray16(baked.field()));
    }

    const QString orm = path(QStringLiteral("out/brick_orm.png"));
    const test::PngHeader header = test::readPngHeader(test::readFileBytes(orm));
    // Colour type 2 is RGB without alpha. Reading the file back as RGBA fills in 255, which is
    // what the last check in the loop expects.
    EXPECT_EQ(header.colourType, 2);
    EXPECT_EQ(header.bitDepth, 8);
    const Pixels packed = test::straightRgbaOf(orm);
    const Pixels ao = pipelineMap(input, MapKind::ao, MapSettings::defaults(MapKind::ao));
    const Pixels rough = pipelineMap(input, MapKind::roughness, MapSettings::defaults(MapKind::roughness));
    ASSERT_EQ(packed.size(), ao.size());
    for (std::size_t i = 0; i < packed.size(); i += 4) {
        // Red must equal the occlusion map's grey and green the roughness map's, byte for byte, so
        // the packed file is not computed with other rounding or settings than the separate maps.
        ASSERT_EQ(packed[i], ao[i]) << i / 4;
        ASSERT_EQ(packed[i + 1], rough[i]) << i / 4;
        ASSERT_EQ(packed[i + 2], 64) << i / 4;  // 0.25 × 255 = 63.75
        ASSERT_EQ(packed[i + 3], 255) << i / 4;
    }
}

TEST_F(BakeCli, ASavedRecipeBakesTheSameBytesAsTheOptionsThatMadeIt) {
    const QString input = writeInput(QStringLiteral("wall.png"), test::noisePng(19, 11, 3));
    // The options cover what a recipe has to carry: a preset, values for a single kind, one for
    // all kinds, a name pattern and an export option. The search radius has 17 significant digits,
    // so writing it to JSON with fewer would change the number and possibly the map.
    const QStringList tuned{QStringLiteral("--preset"), QStringLiteral("Soft"), QStringLiteral("--set"),
                            QStringLiteral("ao.searchRadius=40.973152995109558"), QStringLiteral("--set"),
                            QStringLiteral("normal.directXGreen=true"), QStringLiteral("--set"), QStringLiteral("contrast=1.3"),
                            QStringLiteral("--name"), QStringLiteral("{source}_{suffix}"), QStringLiteral("--orm=0.5")};
    // Without an input the recipe is all that is written.
    const BakeRun saved = bake(tuned + QStringList{QStringLiteral("--save-settings"), QStringLiteral("tuned.corvane.json")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    // The input is there because the test wrote it, not because the run was given it. No map
    // appears in the folder.
    EXPECT_EQ(filesIn(QStringLiteral(".")), (QStringList{QStringLiteral("tuned.corvane.json"), input}));

    // Both runs get -q, -o and the input on the command line; everything in tuned reaches the
    // second one through the recipe alone.
    const BakeRun direct = bake(tuned + QStringList{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("direct"), input});
    const BakeRun fromRecipe = bake({QStringLiteral("-q"), QStringLiteral("--settings"), QStringLiteral("tuned.corvane.json"),
                                     QStringLiteral("-o"), QStringLiteral("recipe"), input});
    ASSERT_EQ(direct.exitCode, 0) << direct.err.toStdString();
    ASSERT_EQ(fromRecipe.exitCode, 0) << fromRecipe.err.toStdString();
    const QStringList files = filesIn(QStringLiteral("direct"));
    // Fatal, since the loop below would compare nothing and pass if the list were empty.
    ASSERT_EQ(files.size(), 7) << "six maps and the packed file";
    EXPECT_EQ(filesIn(QStringLiteral("recipe")), files);
    for (const QString& file : files) {
        // Whole files are compared, so the text stored inside them has to agree as well as the
        // pixels.
        EXPECT_EQ(test::readFileBytes(path(QStringLiteral("recipe/") + file)), test::readFileBytes(path(QStringLiteral("direct/") + file)))
            << file.toStdString();
    }
    // The settings are built here by hand in the order preset, then assignments. Two runs that
    // both ignored the options would still equal each other, and this comparison is what would
    // catch them. The normal map's switch is left out because it was set for that kind only.
    const Pixels ao = pipelineMap(input, MapKind::ao, [] {
        MapSettings s = MapSettings::defaults(MapKind::ao);
        applyPreset(stylePresets()[0], s);
        s.searchRadius = 40.973152995109558;
        s.contrast = 1.3;
        return s;
    }());
    expectMap(QStringLiteral("recipe/wall_ao.png"), ao, 19, 11);

    // A broken recipe stops the run before anything is baked.
    test::writeFileBytes(path(QStringLiteral("broken.corvane.json")), R"({"format": "corvane-recipe", "version": 1, "maps": {"ao": {"radius": 3}}})");
    const BakeRun refused = bake({QStringLiteral("--settings"), QStringLiteral("broken.corvane.json"), QStringLiteral("-o"),
                                  QStringLiteral("none"), input});
    // Exit status 2 is for mistakes found before the work starts, and 1 is for inputs that failed.
    // The message gives the path of the unknown field inside the file, maps.ao.radius.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("corvane-bake: --settings broken.corvane.json: unknown field \"maps.ao.radius\"\n"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none"))));
}

TEST_F(BakeCli, EachFileFormatWritesEveryMapUnderItsExtension) {
    const QString input = writeInput(QStringLiteral("brick.png"), test::noisePng(21, 13, 8));
    const DecodedImage source = decodeImageFile(path(input));
    const struct {
        const char* format;
        const char* extension;
    } cases[] = {{"tga", ".tga"}, {"tiff", ".tif"}, {"exr", ".exr"}};
    // The extension is listed separately because it need not equal the format's name: tiff writes
    // .tif.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString out = QStringLiteral("out-") + QLatin1String(c.format);
        const BakeRun run = bake({"-q", "--format", c.format, "--orm", "-o", out, input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList expected;
        for (MapKind kind : kAllMapKinds) expected << qtext(fileStem(kind)) + "-map" + c.extension;
        // The packed file is a picture: PNG beside OpenEXR data.
        expected << QStringLiteral("orm-map") + (QLatin1String(c.format) == "exr" ? QStringLiteral(".png") : QString::fromLatin1(c.extension));
        // Sorted because filesIn returns names in order, while the list was built in kind order
        // with the packed file last.
        expected.sort();
        EXPECT_EQ(filesIn(out), expected);
        for (MapKind kind : kAllMapKinds) {
            SCOPED_TRACE(std::string(name(kind)));
            // The bake is repeated here from the same 8-bit pixels, and its result serves both
            // branches below: the float field for grey OpenEXR maps, the bytes for the rest.
            const BakeResult baked = bakeMap(kind, source.rgba.view(), source.width, source.height, MapSettings::defaults(kind));
            const QByteArray written = test::readFileBytes(path(out + "/" + qtext(fileStem(kind)) + "-map" + c.extension));
            if (QLatin1String(c.format) == "exr") {
                // The grey maps hold their fields, the normal map its bytes; each read back in the codec's own tests.
                const std::vector<FileText> texts{{"Software", softwareText()},
                                                 {kProvenanceKeyword, readFileText(path(out + "/" + qtext(fileStem(kind)) + "-map" + c.extension), kProvenanceKeyword).value_or("")}};
                // OpenEXR files are compared byte for byte with the encoder's own output, so the
                // text entries must be the same. The provenance entry is copied from the written
                // file, which means this check covers the pixels and the file layout but not what
                // the provenance says. A missing entry becomes an empty one and the bytes then
                // differ.
                const QByteArray expectedBytes = kind == MapKind::normal ? encodeExrRgb(mapBytes(kind, baked).view(), 21, 13, texts)
                                                                         : encodeExrGrey(baked.field(), 21, 13, texts);
                EXPECT_EQ(written, expectedBytes);
            } else {
                // TGA and TIFF are decoded again and compared as pixels, so these files must store
                // the map without loss.
                EXPECT_EQ(decodeImageBytes(written).rgba.toVector(), mapBytes(kind, baked).toVector());
            }
        }
    }
}

// The values in order, separated by single spaces and without a newline, as the program prints
// them for one input.
QString histogramLine(const Pixels& rgba) {
    QStringList values;
    for (int v : histogram(rgba)) values << QString::number(v);
    return values.join(QLatin1Char(' '));
}

TEST_F(BakeCli, HistogramPrintsThePipelinesValuesAndWritesNothing) {
    const QString a = writeInput(QStringLiteral("a.png"), test::noisePng(40, 30, 1));
    const QString b = writeInput(QStringLiteral("b.png"), test::noisePng(9, 33, 2));
    const Pixels aPixels = decodeImageFile(path(a)).rgba.toVector();
    const Pixels bPixels = decodeImageFile(path(b)).rgba.toVector();

    // An output folder is given on purpose: asking for the histogram must not create it.
    const BakeRun one = bake({QStringLiteral("--histogram"), QStringLiteral("-o"), QStringLiteral("out"), a});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.out, histogramLine(aPixels) + QLatin1Char('\n'));
    // Splitting at spaces gives 64 pieces only if there are 64 values and no name in front. The
    // newline stays attached to the last piece.
    EXPECT_EQ(one.out.split(QLatin1Char(' ')).size(), 64);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));

    // With several inputs each line names its input, as grep does.
    const BakeRun two = bake({QStringLiteral("--histogram"), a, b});
    // The second input has another size, so a histogram that carried counts over from the first
    // would not match.
    ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
    EXPECT_EQ(two.out, QStringLiteral("a.png: ") + histogramLine(aPixels) + QStringLiteral("\nb.png: ") +
                           histogramLine(bPixels) + QLatin1Char('\n'));
}

TEST_F(BakeCli, SeveralInputsBakeIntoSubfoldersNamedAfterTheirStems) {
    const QString a = writeInput(QStringLiteral("a.png"), test::noisePng(12, 12, 21));
    const QString b = writeInput(QStringLiteral("nested/b.v2.png"), test::noisePng(8, 14, 22));
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("height"), QStringLiteral("-k"),
                          QStringLiteral("normal"), QStringLiteral("-o"), QStringLiteral("out"), a, b});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Lists files and folders alike, so a map written straight into out would show. The folder
    // nested is not repeated in the output, and b.v2.png loses just its last extension.
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("a"), QStringLiteral("b.v2")}));
    for (MapKind kind : {MapKind::height, MapKind::normal}) {
        // Each folder is checked against its own source. The sizes differ, 12 × 12 and 8 × 14, so
        // exchanged inputs would show in the header already.
        expectMap(QStringLiteral("out/a/") + mapName(kind), pipelineMap(a, kind, MapSettings::defaults(kind)), 12, 12);
        expectMap(QStringLiteral("out/b.v2/") + mapName(kind), pipelineMap(b, kind, MapSettings::defaults(kind)), 8, 14);
    }
}

TEST_F(BakeCli, TheThreadCountChangesNoByteOfAnyMap) {
    // Large enough for several bands per map and several bake tasks.
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(300, 260, 21));
    QStringList folders;
    // One thread is the reference. Three does not divide the work evenly, and sixteen may be more
    // than the machine has.
    for (const char* threads : {"1", "3", "16"}) {
        const QString folder = QStringLiteral("j") + QLatin1String(threads);
        const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-j"), QLatin1String(threads), input, QStringLiteral("-o"), folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        folders << folder;
    }
    for (MapKind kind : kAllKinds) {
        const QByteArray alone = test::readFileBytes(path(folders[0] + u'/' + mapName(kind)));
        // A missing file may read as empty, and comparing empty with empty would pass, so the
        // reference is checked first.
        ASSERT_FALSE(alone.isEmpty());
        // File bytes and not only pixels: the split into bands must not show in the compressed
        // data either.
        for (const QString& folder : folders) EXPECT_EQ(test::readFileBytes(path(folder + u'/' + mapName(kind))), alone) << folder.toStdString();
    }
}

TEST_F(BakeCli, UsageErrorsExitWithTwoOnOneLineAndWriteNothing) {
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(6, 6, 3));
    // These two differ only in folder and in the case of one letter, for the cases about inputs
    // that would share a subfolder or a file name. They lie in subfolders, so the file list at the
    // end of the loop does not include them.
    writeInput(QStringLiteral("one/brick.png"), test::noisePng(6, 6, 4));
    writeInput(QStringLiteral("two/Brick.png"), test::noisePng(6, 6, 5));
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The messages are parts of the expected line, some cut short where an earlier case has the
    // full wording. Short options are reported by their long names, such as --out for -o. For the
    // pattern {source} both ao and height would be called in.png, so the clash is found from the
    // names alone.
    const Case cases[] = {
        {{"-k", "albedo", "in.png"}, "unknown kind 'albedo' (kinds: ao, height, normal, bump, roughness, cavity)"},
        {{"--source-kind", "normal", "in.png"}, "--source-kind: unknown source kind 'normal' (image, normal-gl, normal-dx)"},
        {{"in.png", "--source-kind"}, "option --source-kind needs a value"},
        {{"--set", "bogus=1", "in.png"}, "unknown field 'bogus'"},
        {{"--preset", "Hard", "in.png"}, "unknown preset 'Hard'"},
        {{"--preset", "soft", "in.png"}, "unknown preset 'soft'"},
        {{"--frobnicate", "in.png"}, "unknown option --frobnicate"},
        {{"-x", "in.png"}, "unknown option -x"},
        {{"-qk", "ao", "in.png"}, "unknown option -qk"},
        {{"--quiet=yes", "in.png"}, "option --quiet takes no value"},
        {{"in.png", "-o"}, "option --out needs a value"},
        {{"--set", "blurRadius=3x", "in.png"}, "--set blurRadius: '3x' is not a finite number"},
        {{"--set", "blurRadius=nan", "in.png"}, "'nan' is not a finite number"},
        {{"--set", "aoIntensity=inf", "in.png"}, "'inf' is not a finite number"},
        {{"--set", "contrast=", "in.png"}, "'' is not a finite number"},
        {{"--set", "seamless=yes", "in.png"}, "--set seamless: 'yes' is not true or false"},
        {{"--set", "seamless=1", "in.png"}, "'1' is not true or false"},
        {{"--set", "blurRadius", "in.png"}, "--set expects FIELD=VALUE or KIND.FIELD=VALUE, got 'blurRadius'"},
        {{"-j", "0", "in.png"}, "--threads expects a whole number above 0, got '0'"},
        {{"--threads", "-2", "in.png"}, "--threads expects a whole number above 0, got '-2'"},
        {{"-jfour", "in.png"}, "got 'four'"},
        {{"--threads=1.5", "in.png"}, "got '1.5'"},
        {{"--threads", "+3", "in.png"}, "got '+3'"},
        {{"--threads=99999999999", "in.png"}, "got '99999999999'"},
        {{"in.png", "-j"}, "option --threads needs a value"},
        // Radii whose blur or search no bake accepts are known bad before any work.
        {{"--set", "blurRadius=1e6", "in.png"}, "--set blurRadius: blur radius 1e+06 is larger than 256 px"},
        {{"--set", "blurRadius=2147483648", "in.png"}, "blur radius 2147483648 is larger than 256 px"},
        {{"--set", "searchRadius=1e300", "in.png"}, "--set searchRadius: search radius 1e+300 is larger than"},
        // User text is quoted with its control characters escaped.
        {{"--set", "seamless=false\n", "in.png"}, "--set seamless: 'false\\n' is not true or false"},
        {{"--preset", "Soft\n", "in.png"}, "unknown preset 'Soft\\n'"},
        {{"-k", "ao\x1b[2J", "in.png"}, "unknown kind 'ao\\x1b[2J'"},
        {{"-k", "ao"}, "no input file"},
        {{"--name", "", "in.png"}, "--name: the file-name pattern is empty"},
        {{"--name", "out/{map}", "in.png"}, "--name: a file-name pattern cannot hold a folder separator"},
        {{"--name={source}", "in.png"}, "--name: the pattern '{source}' gives ao and height the same name, in.png"},
        {{"--name", "{src}_{map}", "in.png"}, "--name: unknown placeholder in '{src}_{map}'"},
        {{"--orm", "-k", "ao", "in.png"}, "--orm needs the ao and roughness kinds"},
        {{"--orm=1.5", "in.png"}, "--orm expects a metalness from 0 to 1, got '1.5'"},
        {{"--orm=metal", "in.png"}, "--orm expects a metalness from 0 to 1, got 'metal'"},
        {{"--depth16=yes", "in.png"}, "--depth16 takes no value but all, got 'yes'"},
        {{"--format", "jpeg", "in.png"}, "--format: unknown file format 'jpeg' (png, tga, tiff, exr)"},
        {{"--format", "tga", "--depth16", "in.png"}, "--format: 16-bit height and bump need PNG or TIFF"},
        {{"--format=exr", "--depth16", "in.png"}, "OpenEXR height and bump hold the float heights already"},
        {{"one/brick.png", "two/Brick.png"}, "inputs one/brick.png and two/Brick.png would both write to the subfolder"},
        {{"--flat", "--name", "{source}_{suffix}", "one/brick.png", "two/Brick.png"},
         "inputs one/brick.png and two/Brick.png would both write Brick_ao.png with --flat"},
        {{"--flat", "in.png"}, "--flat needs a --name pattern with {source}"},
        {{"--shard", "2/2", "in.png"}, "--shard expects INDEX/COUNT with 0 <= INDEX < COUNT, got '2/2'"},
        {{"--shard=1", "in.png"}, "got '1'"},
        {{"--shard", "0/0", "in.png"}, "got '0/0'"},
        {{"--shard", "+0/2", "in.png"}, "got '+0/2'"},
        {{"--shard", "0/99999999999", "in.png"}, "got '0/99999999999'"},
        {{"--compression", "zopfli", "in.png"}, "--compression: unknown compression 'zopfli' (balanced, fast, small)"},
        {{"--report", "no/such/folder/report.jsonl", "in.png"}, "cannot write the report no/such/folder/report.jsonl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BakeRun run = bake(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Exactly one line, also where the argument itself holds a newline or an escape character.
        // That only works because such characters are written as text in the message.
        ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("corvane-bake: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        // The folder still holds nothing but the input, so a refused command line has left no map
        // or report there.
        EXPECT_EQ(filesIn(QStringLiteral(".")), QStringList{input});
    }
}

// A report or settings file over a texture (a forgotten name takes a glob's
// first word) or over a map of the set is refused before anything is
// touched: the texture was replaced by JSON, the report by the map.
TEST_F(BakeCli, AnOutputOverAnInputOrOverAFileOfTheSetIsRefusedBeforeAnythingIsWritten) {
    // The bytes are kept in memory to compare the files with them after each run.
    const QByteArray a = test::noisePng(6, 6, 1), b = test::noisePng(6, 6, 2);
    writeInput(QStringLiteral("a.png"), a);
    writeInput(QStringLiteral("b.png"), b);
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The first case is what the shell makes of the command in the comment above it: *.png becomes
    // a.png b.png, and --report takes a.png. The path ./b.png is recognised as the input b.png
    // although the text differs. Files of the set are found by the name they would get, before the
    // folder exists.
    const Case cases[] = {
        // corvane-bake --report *.png -o out
        {{"--report", "a.png", "b.png", "-o", "out"}, "--report a.png: that is an input; give the report a file name"},
        {{"--save-settings", "a.png", "b.png", "-o", "out"}, "--save-settings a.png: that is an input; give the settings a file name"},
        {{"-o", "a.png", "b.png"}, "--out a.png: that is an input; give the maps a folder"},
        {{"--report", "./b.png", "-o", "out", "a.png", "b.png"}, "--report ./b.png: that is an input; give the report a file name"},
        {{"--report", "out/height-map.png", "-o", "out", "a.png"}, "--report out/height-map.png: the bake writes that file"},
        {{"--report", "out/b/normal-map.png", "-o", "out", "a.png", "b.png"}, "--report out/b/normal-map.png: the bake writes that file"},
        {{"--save-settings", "out/a_height.png", "--flat", "--name", "{source}_{map}", "-o", "out", "a.png"},
         "--save-settings out/a_height.png: the bake writes that file"},
        {{"--report", "r.json", "--save-settings", "r.json", "a.png"}, "--report r.json: --save-settings writes that file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BakeRun run = bake(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // The whole of standard error is compared, so no progress line or second message may come
        // before or after it.
        EXPECT_EQ(run.err, QStringLiteral("corvane-bake: %1\n").arg(QString::fromUtf8(c.message)));
        EXPECT_EQ(filesIn(QStringLiteral(".")), (QStringList{"a.png", "b.png"}));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));
        // Checked after every case, as a run that damaged an input would otherwise be noticed only
        // by a later case, or not at all.
        EXPECT_EQ(test::readFileBytes(path(QStringLiteral("a.png"))), a);
        EXPECT_EQ(test::readFileBytes(path(QStringLiteral("b.png"))), b);
    }
    // A new report, and one over an earlier report, are still written.
    writeInput(QStringLiteral("old.json"), "{}\n");
    EXPECT_EQ(bake({"-q", "--report", "report.json", "-o", "out", "a.png"}).exitCode, 0);
    EXPECT_EQ(bake({"-q", "--report", "old.json", "-o", "out", "a.png"}).exitCode, 0);
    // The earlier content began with {} and a newline; a report line begins with a brace and a
    // quote, so this shows that the old file was replaced and not kept or appended to.
    EXPECT_TRUE(test::readFileBytes(path(QStringLiteral("old.json"))).startsWith("{\""));
}

TEST_F(BakeCli, AFailingInputIsNamedAndSkippedWhileTheOthersAreBaked) {
    const QByteArray png = test::noisePng(10, 10, 8);
    writeInput(QStringLiteral("good.png"), png);
    writeInput(QStringLiteral("garbage.png"), "this is no image");
    // The first half of a valid file: the beginning is right and the data ends too early. The JPEG
    // and BMP below are cut the same way.
    writeInput(QStringLiteral("cut.png"), png.left(png.size() / 2));
    // The pixel data stays that of a 10 × 10 image and only the stated size grows. The message
    // gives the size, so the refusal comes from the claim and not from running out of data.
    writeInput(QStringLiteral("huge.png"), test::withClaimedSize(png, 100000, 100000));
    const QByteArray jpeg = test::noiseImage(40, 40, 3, "jpg");
    writeInput(QStringLiteral("cut-jpeg.jpg"), jpeg.left(jpeg.size() / 2));
    const QByteArray bmp = test::noiseImage(20, 20, 4, "bmp");
    writeInput(QStringLiteral("cut-bmp.bmp"), bmp.left(bmp.size() / 2));
    writeInput(QStringLiteral("claim.bmp"), test::claimedBmp(8192, 8192, 95));
    // One pixel wider than the largest side allowed, 1000000. The image itself is valid and small,
    // so only the limit can refuse it.
    writeInput(QStringLiteral("wide.bmp"), test::noiseImage(1000001, 1, 5, "bmp"));
    writeInput(QStringLiteral("nested.svg"), test::nestedUseSvg(28));
    // A few pixels under OpenEXR headers of wide windows (the first crashed the run).
    writeInput(QStringLiteral("window.exr"), test::exrClaimingWindow(2, 9, 65537, 9));
    writeInput(QStringLiteral("over-read.exr"), test::exrClaimingWindow(2, 9, 4096, 9));
    writeInput(QStringLiteral("million.exr"), test::exrClaimingWindow(2, 16, 1000000, 16));
    struct Failure {
        const char* input;
        const char* reason;
    };
    // Each on one line of its own: no decoder or encoder adds lines of its own.
    const Failure failures[] = {
        {"garbage.png", "unsupported or corrupt image"},
        {"missing.png", "No such file or directory"},
        {"cut.png", ""},
        {"huge.png", "image too large to bake: 100000 × 100000 px needs "},
        {"cut-jpeg.jpg", "truncated or corrupt image"},
        {"cut-bmp.bmp", "truncated or corrupt image"},
        {"claim.bmp", "truncated or corrupt image"},
        {"wide.bmp", "image too large: 1000001 × 1 px; maps can be at most 1000000 px on a side"},
        {"nested.svg", "vector images are not supported; export a raster image"},
        {"window.exr", "truncated or corrupt image (an OpenEXR data window of 65537 × 9 px in a file of "},
        {"over-read.exr", "truncated or corrupt image (an OpenEXR data window of 4096 × 9 px in a file of "},
        {"million.exr", "truncated or corrupt image (an OpenEXR data window of 1000000 × 16 px in a file of "},
    };
    // The good input comes first, so the failures are counted from 2. Since it succeeds under -q,
    // it adds no line to the output.
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("good.png")};
    for (const Failure& f : failures) arguments << QString::fromUtf8(f.input);
    const BakeRun run = bake(arguments);

    // Status 1 tells that some input failed although others were baked; mistakes on the command
    // line give 2.
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.errLines();
    // One line per failure and no summary under -q. A decoder library that printed a warning of
    // its own would break this count.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(failures))) << run.err.toStdString();
    // The lines must come in the order of the arguments. With 12 failures and one good input, the
    // first prefix is [2/13] garbage.png. An empty reason, as for cut.png, checks the line only up
    // to the word failed.
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        // Counted as every input is, after good.png, and said under -q as errors are.
        const QString prefix = QStringLiteral("[%1/%2] %3: failed: %4")
                                   .arg(i + 2)
                                   .arg(std::size(failures) + 1)
                                   .arg(QString::fromUtf8(failures[i].input), failures[i].reason);
        EXPECT_TRUE(lines[static_cast<qsizetype>(i)].startsWith(prefix)) << lines[static_cast<qsizetype>(i)].toStdString();
        // A failed input leaves no folder behind, not even an empty one. The folder name is the
        // one a successful bake would have used.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/") + QFileInfo(failures[i].input).completeBaseName())));
    }
    // Failures later in the list must not disturb the input that was baked before them.
    EXPECT_EQ(filesIn(QStringLiteral("out/good")), mapNames(kAllKinds));
    // An empty name is named too, as ''.
    const BakeRun empty = bake({QStringLiteral("-o"), QStringLiteral("out"), QString()});
    // An empty argument is kept as an input and fails like a missing file. It is shown as two
    // quotes, because the line would otherwise have nothing where the name belongs.
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.startsWith(QStringLiteral("[1/1] '': failed: No such file or directory\n"))) << empty.err.toStdString();
    EXPECT_TRUE(empty.err.endsWith(QStringLiteral("1 failed: ''\n"))) << empty.err.toStdString();
}

TEST_F(BakeCli, ARadiusNoBakeAcceptsIsRefusedBeforeAnyKindIsBaked) {
    // The occlusion would bake fine; the height's pre-blur would not. The
    // radius is refused while the command line is read, so nothing is baked
    // or written, and the exit status says the command line was at fault.
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(8, 8, 9));
    // The occlusion comes first in the list, so if the radius were checked only when a kind is
    // baked, the occlusion map could already have been written.
    const QStringList kinds{QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("ao"), QStringLiteral("-k"),
                            QStringLiteral("height"), QStringLiteral("-o"), QStringLiteral("out"), input};
    const BakeRun run = bake(kinds + QStringList{QStringLiteral("--set"), QStringLiteral("blurRadius=1e12")});
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("corvane-bake: --set blurRadius: blur radius 1e+12 is larger than 256 px, "
                                      "the largest accepted\n"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));

    // 256.49 is above the stated limit of 256 but is still 256 when rounded to whole pixels, and
    // it has to be accepted. The same command otherwise, so this also shows that nothing else in
    // it was at fault.
    const BakeRun largest = bake(kinds + QStringList{QStringLiteral("--set"), QStringLiteral("blurRadius=256.49")});
    EXPECT_EQ(largest.exitCode, 0) << largest.err.toStdString();
    EXPECT_EQ(filesIn(QStringLiteral("out")), mapNames({MapKind::ao, MapKind::height}));
}

TEST_F(BakeCli, AnUnwritableOutputFolderFailsNamingInputAndFolder) {
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(8, 8, 10));
    // chmod does not stop root, which the CI runs as; a folder below a regular
    // file cannot be made by anyone.
    QDir(path(QString())).mkdir(QStringLiteral("locked"));
    // Read and search but no write permission: the folder can be entered and listed, yet no file
    // can be created in it.
    QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    QString out = QStringLiteral("locked");
    // The probe finds out whether the permission has any effect for this user. If a file can be
    // created all the same, it is removed and the test switches to a folder below a regular file.
    // The condition limits the file object to this block, so it is closed before the program runs.
    if (QFile probe(path(QStringLiteral("locked/probe"))); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        writeInput(QStringLiteral("plain-file"), "not a folder");
        out = QStringLiteral("plain-file/maps");
    }
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-o"), out, input});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    // The line stops at "cannot" because the two set-ups fail at different steps, writing a file
    // in one and making a folder in the other. Both have to name the folder, which the next check
    // looks for.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("[1/1] in.png: failed: cannot "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(out)) << run.err.toStdString();
    EXPECT_TRUE(filesIn(QStringLiteral("locked")).isEmpty());
    // Gives the write permission back so that the temporary folder can be cleared away.
    QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(BakeCli, AWriteThatFailsMidwayKeepsTheExistingFileAndLeavesNoTemporary) {
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(32, 32, 12));
    // Stands for a map from an earlier run. Its eight bytes show whether the file was touched.
    writeInput(QStringLiteral("out/height-map.png"), "precious");
    // A file-size limit makes the write itself fail, for root as well; every
    // map of a 32 × 32 noise image is larger than 64 bytes.
    const auto limitFileSize = [] {
        // Exceeding the limit sends SIGXFSZ, which ends a process by default. An ignored signal
        // stays ignored across exec, so the program's write returns the error "File too large"
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 64 bytes, in the child only. The program cannot raise the
        // limit again unless it is privileged, and nothing in it tries a smaller file.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const QStringList arguments{QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("height"), QStringLiteral("-k"),
                                QStringLiteral("normal"), QStringLiteral("-o"), QStringLiteral("out"), input};
    const BakeRun failed = bake(arguments, limitFileSize);
    EXPECT_EQ(failed.exitCode, 1);
    ASSERT_EQ(failed.errLines().size(), 1) << failed.err.toStdString();
    // Both maps are staged side by side, so either may be the one that fails.
    const QRegularExpression line(QStringLiteral("^\\[1/1\\] in\\.png: failed: cannot write out/(height|normal)-map\\.png: "
                                                 "File too large\n$"));
    EXPECT_TRUE(line.match(failed.err).hasMatch()) << failed.err.toStdString();
    // The old content must survive, which it would not if the program opened the final name for
    // writing and then failed.
    EXPECT_EQ(test::readFileBytes(path(QStringLiteral("out/height-map.png"))), QByteArray("precious"));
    // Neither a temporary file nor the other map may remain: a set that cannot be completed is not
    // left half new.
    EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("height-map.png")});

    // Without the limit the same run replaces the file.
    const BakeRun replaced = bake(arguments);
    // Shows that the limit was the cause of the failure, and that an existing file is no obstacle
    // to a normal run.
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    expectMap(QStringLiteral("out/height-map.png"),
              pipelineMap(input, MapKind::height, MapSettings::defaults(MapKind::height)), 32, 32);
}

TEST_F(BakeCli, AFullDiskLeavesEveryEarlierMapAndGivesTheSystemsReason) {
    // A small file system of its own, so that space really runs out. Where it cannot be mounted
    // the test is skipped and does not fail.
    test::SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << test::SmallDisk::kSkipMessage;
    // Six maps of noise this size take about 1.7 MB: the disk fills partway.
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(480, 480, 13));
    // Every map name is taken by an earlier file. Some new maps would still fit on the disk, so
    // this shows whether the program replaces files before it has written them all.
    for (MapKind kind : kAllKinds) test::writeFileBytes(QDir(disk.path()).filePath(mapName(kind)), "earlier map");
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-o"), disk.path(), input});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    // Which map hits the full disk is left open, so the pattern accepts any map name. The folder
    // is escaped because a path can hold characters with a meaning in patterns.
    const QRegularExpression line(QStringLiteral("^\\[1/1\\] in\\.png: failed: cannot write %1/[a-z-]+-map\\.png: "
                                                 "No space left on device\n$")
                                      .arg(QRegularExpression::escape(disk.path())));
    EXPECT_TRUE(line.match(run.err).hasMatch()) << run.err.toStdString();
    // Hidden files are included, so temporaries left on the full disk would show up as extra
    // names.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), mapNames(kAllKinds));
    for (MapKind kind : kAllKinds) {
        EXPECT_EQ(test::readFileBytes(QDir(disk.path()).filePath(mapName(kind))), QByteArray("earlier map"));
    }
}

TEST_F(BakeCli, AMapNameThatIsALinkIsReplacedAndItsTargetKeptIntact) {
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(8, 8, 14));
    writeInput(QStringLiteral("victim.txt"), "not a map");
    QDir(path(QString())).mkdir(QStringLiteral("out"));
    // A link's target is resolved from the folder the link is in, so ../victim.txt in out leads to
    // the file beside out. Fatal, since without the link the test would prove nothing.
    ASSERT_TRUE(QFile::link(QStringLiteral("../victim.txt"), path(QStringLiteral("out/normal-map.png"))));
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("normal"), QStringLiteral("-o"),
                              QStringLiteral("out"), input});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Writing through the link would have put the map into this file.
    EXPECT_EQ(test::readFileBytes(path(QStringLiteral("victim.txt"))), QByteArray("not a map"));
    // The name must now be a file of its own. A program that followed the link would also have
    // produced a readable map here, which is why the pixels alone are not enough.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("out/normal-map.png"))).isSymLink());
    expectMap(QStringLiteral("out/normal-map.png"),
              pipelineMap(input, MapKind::normal, MapSettings::defaults(MapKind::normal)), 8, 8);
}

// ---- Batches at scale: update, shards, report, flat layout, compression ----

TEST_F(BakeCli, UpdateSkipsAnInputOnlyWhileEachOfItsFilesIsCurrent) {
    const QString input = writeInput(QStringLiteral("wall.png"), test::noisePng(12, 10, 31));
    // The options come without -u so that the same list serves for the first bake and, with -u in
    // front, for the later ones.
    const QStringList kinds{QStringLiteral("-k"), QStringLiteral("ao"), QStringLiteral("-k"), QStringLiteral("roughness"),
                            QStringLiteral("--orm"), QStringLiteral("-o"), QStringLiteral("out"), input};
    ASSERT_EQ(bake(kinds).exitCode, 0);
    const QStringList written = filesIn(QStringLiteral("out"));
    // The two maps and the packed file. This list is the one each case below must end with.
    ASSERT_EQ(written.size(), 3);

    // Each file carries what made it, as a later run compares it.
    const QByteArray map = test::readFileBytes(path(QStringLiteral("out/ambient-occlusion-map.png")));
    EXPECT_EQ(findPngText(map, "Software"), QByteArray("Corvane " CORVANE_VERSION));
    const auto stored = findPngText(map, kProvenanceKeyword);
    // Fatal, because the value is dereferenced in the next line.
    ASSERT_TRUE(stored);
    const QJsonObject provenance = QJsonDocument::fromJson(*stored).object();
    EXPECT_EQ(provenance[QStringLiteral("source")][QStringLiteral("name")].toString(), QStringLiteral("wall.png"));
    // The recipe as a settings file holds it.
    const QJsonObject recipe = provenance[QStringLiteral("recipe")].toObject();
    EXPECT_EQ(recipe[QStringLiteral("format")].toString(), QStringLiteral("corvane-recipe"));
    // The recipe holds the settings of each kind in full, so a value that was never given on the
    // command line can be compared as well.
    EXPECT_EQ(recipe[QStringLiteral("maps")][QStringLiteral("ao")][QStringLiteral("searchRadius")].toDouble(),
              MapSettings::defaults(MapKind::ao).searchRadius);
    EXPECT_TRUE(recipe[QStringLiteral("export")][QStringLiteral("orm")].toBool());
    // The packed file carries exactly the text of the map beside it, so one comparison rule serves
    // every file of the set.
    EXPECT_EQ(findPngText(test::readFileBytes(path(QStringLiteral("out/orm-map.png"))), kProvenanceKeyword), stored);

    const BakeRun again = bake(QStringList{QStringLiteral("-u")} + kinds);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // value(0) gives an empty string when there is no line at all, so that case fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(again.errLines().value(0), QStringLiteral("[1/1] wall.png: up to date"));

    // A case makes the files out of date in one of two ways: change alters something on disk
    // before the run, and extra adds options to it. Whichever is unused stays empty.
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList extra;
    };
    const Case cases[] = {
        {"a setting differs", {}, {QStringLiteral("--set"), QStringLiteral("searchRadius=9")}},
        {"an export option differs", {}, {QStringLiteral("--compression"), QStringLiteral("fast")}},
        {"the source was touched",
         [&] {
             QFile file(path(input));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Only the time changes and the bytes stay the same, so a new modification time alone
             // has to count as a change. Five seconds ahead makes it differ even where file times
             // are coarse. A failed ASSERT in this function ends the function and not the test.
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
         },
         {}},
        {"the source is made tileable", {}, {QStringLiteral("--make-tileable")}},
        {"the source is de-lit", {}, {QStringLiteral("--delight"), QStringLiteral("0.5")}},
        {"the source is read as a normal map", {}, {QStringLiteral("--source-kind"), QStringLiteral("normal-gl")}},
        {"a file is missing", [&] { QFile::remove(path(QStringLiteral("out/orm-map.png"))); }, {}},
        {"a file was made by something else", [&] { test::writeFileBytes(path(QStringLiteral("out/roughness-map.png")), test::noisePng(12, 10, 1)); }, {}},
        // Opened to read its provenance, a FIFO waited for a writer forever.
        {"a FIFO is at a file's name",
         [&] {
             QFile::remove(path(QStringLiteral("out/orm-map.png")));
             // A FIFO blocks an ordinary open for reading until somebody opens it for writing. The
             // program must notice that the name is not a regular file before it opens it, or
             // bake() runs into its time limit.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("out/orm-map.png"))).constData(), 0644), 0);
         },
         {}},
        {"a socket is at a file's name",
         [&] {
             const QByteArray name = QFile::encodeName(path(QStringLiteral("out/roughness-map.png")));
             QFile::remove(path(QStringLiteral("out/roughness-map.png")));
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The path in a socket address has a small fixed size, so a very long temporary path
             // would not fit. Staying below the size leaves room for the final zero byte, which is
             // there because the structure starts out zeroed.
             ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
             std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // Binding is what creates the entry in the file system. It stays after the descriptor
             // is closed, so the program meets a socket that nobody listens on.
             ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             ::close(socket);
         },
         {}},
        {"a device is at a file's name",
         [&] {
             QFile::remove(path(QStringLiteral("out/ambient-occlusion-map.png")));
             // Reading /dev/zero never reaches an end, so a program that read the whole file to
             // look for its text would not come back. The name is also a link, and it has to be
             // replaced by a regular file.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("out/ambient-occlusion-map.png"))));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from files current for the plain command line.
        ASSERT_EQ(bake(QStringList{QStringLiteral("-u")} + kinds).exitCode, 0);
        // Confirms the starting point: without it, a case could pass because the files were
        // already out of date. The run before this one also undoes what the previous case did.
        ASSERT_EQ(bake(QStringList{QStringLiteral("-u")} + kinds).errLines().value(0), QStringLiteral("[1/1] wall.png: up to date"));
        if (c.change) c.change();
        const BakeRun run = bake(QStringList{QStringLiteral("-u")} + c.extra + kinds);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // All three files are made again even if only one was affected. The count includes the
        // packed file.
        EXPECT_TRUE(run.errLines().value(0).startsWith(QStringLiteral("[1/1] wall.png: 3 maps in "))) << run.err.toStdString();
        // The same names as after the first bake, so no temporary or renamed file has been left
        // beside them.
        EXPECT_EQ(filesIn(QStringLiteral("out")), written);
        for (const QString& name : written) {
            const QFileInfo file(path(QStringLiteral("out/") + name));
            // The FIFO, the socket and the link must be gone, replaced by real files. isFile looks
            // through a link, so links need the second check.
            EXPECT_TRUE(file.isFile() && !file.isSymLink()) << name.toStdString();
        }
        // Baked again, the files are current for the same command line.
        EXPECT_EQ(bake(QStringList{QStringLiteral("-u")} + c.extra + kinds).errLines().value(0),
                  QStringLiteral("[1/1] wall.png: up to date"));
    }
}

// The compression changes PNG files alone: a TGA or TIFF set is current
// whatever it is, an OpenEXR set with its PNG extras is not.
TEST_F(BakeCli, UpdateBakesAgainOnlyWhereTheCompressionChangesAFile) {
    const QString input = writeInput(QStringLiteral("wall.png"), test::noisePng(12, 10, 31));
    const struct {
        const char* format;
        bool orm;
        bool again;
    } cases[] = {{"tga", false, false}, {"tiff", true, false}, {"exr", false, false}, {"exr", true, true}, {"png", false, true}};
    // The middle flag adds the packed file and the last one tells whether the second run has to
    // bake. OpenEXR appears twice: alone it holds no PNG, while its packed file is one and makes
    // the compression matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.orm ? " with the packed file" : ""));
        // The format and the flag are both part of the folder name, giving out-exr-0 and
        // out-exr-1, so the two OpenEXR cases do not find each other's files.
        QStringList arguments{QStringLiteral("-k"), QStringLiteral("ao"), QStringLiteral("-k"), QStringLiteral("roughness"),
                              QStringLiteral("--format"), QString::fromLatin1(c.format), QStringLiteral("-o"),
                              QStringLiteral("out-%1-%2").arg(QString::fromLatin1(c.format)).arg(c.orm), input};
        if (c.orm) arguments.prepend(QStringLiteral("--orm"));
        ASSERT_EQ(bake(arguments).exitCode, 0);
        // The first bake used the default compression, so fast is a real change here. It goes in
        // front of the arguments, which otherwise stay the same.
        const BakeRun run = bake(QStringList{QStringLiteral("-u"), QStringLiteral("--compression"), QStringLiteral("fast")} + arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Compares two truth values: the line says up to date exactly when no new bake is
        // expected.
        EXPECT_EQ(run.errLines().value(0) == QStringLiteral("[1/1] wall.png: up to date"), !c.again) << run.err.toStdString();
    }
}

// A photo that does not tile: its line, report and files tell the seam
// scores, and every map and the base colour file come from the prepared source.
TEST_F(BakeCli, MakeTileableBakesThePreparedSourceAndTellsTheSeamScores) {
    const SourcePixels photo = test::offGridPhoto(96, 80, 150, 131, 23, 17, 9);
    // The image only refers to the photo's pixels, so photo has to live until the encoding on the
    // next line is done.
    const QImage image(photo.rgba.data(), photo.width, photo.height, photo.width * 4, QImage::Format_RGBA8888);
    const QString input = writeInput(QStringLiteral("photo.png"), test::encodeWithQt(image));
    // The width has to stay the first argument, because the end of the test replaces entry 0 with
    // another one.
    const QStringList arguments{QStringLiteral("--make-tileable=0.2"), QStringLiteral("--base-colour"), QStringLiteral("--report"),
                                QStringLiteral("r.jsonl"), QStringLiteral("-o"), QStringLiteral("out"), input};
    const BakeRun run = bake(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^\\[1/1\\] photo\\.png: 7 maps in \\d+\\.\\d\\d s · seam (\\d+\\.\\d) → (\\d+\\.\\d)$"))
            .match(run.errLines().value(0));
    ASSERT_TRUE(line.hasMatch()) << run.err.toStdString();
    // The source must have a visible seam for the test to mean anything: above 3 before, and at
    // most 1.5 after it was prepared.
    EXPECT_GT(line.captured(1).toDouble(), 3.0);
    EXPECT_LE(line.captured(2).toDouble(), 1.5);

    const DecodedImage decoded = decodeImageFile(path(input));
    // The preparation is done again in process with the same settings: tileable, width 0.2, no
    // de-lighting. The program's maps are compared with bakes of this result, so a kind baked from
    // the raw photo would be noticed.
    const PreparedSource prepared = prepareSource(decoded.pixels(), SourceSettings{true, 0.2, 0});
    for (MapKind kind : kAllKinds) {
        expectMap(QStringLiteral("out/") + mapName(kind),
                  mapBytes(kind, bakeMap(kind, prepared.pixels, MapSettings::defaults(kind))).toVector(), 96, 80);
    }
    // The base colour file has to show the prepared picture too. With the untouched photo beside
    // them, the maps would not line up with the colour near the edges.
    EXPECT_EQ(test::straightRgbaOf(path(QStringLiteral("out/base-color-map.png"))), straightRgba8(prepared.pixels.rgba.view()));

    const QJsonObject report = QJsonDocument::fromJson(test::readFileBytes(path(QStringLiteral("r.jsonl")))).object();
    // Fatal, as the scores are read through this optional below.
    ASSERT_TRUE(prepared.seam);
    // Compared exactly, so the report has to write the number with all the digits needed to get
    // the same double back. The progress line rounds to one decimal and could not serve for this.
    EXPECT_EQ(report[QStringLiteral("seamBefore")].toDouble(), prepared.seam->before);
    EXPECT_EQ(report[QStringLiteral("seamAfter")].toDouble(), prepared.seam->after);
    const auto stored = findPngText(test::readFileBytes(path(QStringLiteral("out/height-map.png"))), kProvenanceKeyword);
    ASSERT_TRUE(stored);
    const QJsonObject provenance = QJsonDocument::fromJson(*stored).object();
    EXPECT_EQ(provenance[QStringLiteral("seam")][QStringLiteral("after")].toDouble(), prepared.seam->after);
    // The width is part of the recipe, which is why the wider bake at the end counts as a change,
    // while the scores are stored beside it.
    EXPECT_EQ(provenance[QStringLiteral("recipe")][QStringLiteral("source")][QStringLiteral("blendWidth")].toDouble(), 0.2);

    // The scores are no input of the bake: the same command is up to date, another width is not.
    EXPECT_EQ(bake(QStringList{QStringLiteral("-u")} + arguments).errLines().value(0), QStringLiteral("[1/1] photo.png: up to date"));
    QStringList wider = arguments;
    wider[0] = QStringLiteral("--make-tileable=0.3");
    EXPECT_TRUE(bake(QStringList{QStringLiteral("-u")} + wider).errLines().value(0).startsWith(QStringLiteral("[1/1] photo.png: 7 maps")));
}

// A normal map read as one: every map comes from the height integrated from
// its vectors, the normal map is its own vectors in the switch's convention,
// and the files record the reading and the height's real range.
TEST_F(BakeCli, ANormalMapSourceBakesEveryKindFromItsIntegratedHeight) {
    // The source is made by the program's own library: the normal map of a hill baked with default
    // settings, which is the OpenGL convention and therefore read back as normal-gl.
    const int size = 40;
    const BakeResult hillNormals = bakeMap(MapKind::normal, fixtures::hillImage(size), size, size, MapSettings::defaults(MapKind::normal));
    // The image refers to the bytes of the bake result and does not copy them, so the result has
    // to stay alive until the file is written.
    const QImage image(hillNormals.rgba().data(), size, size, size * 4, QImage::Format_RGBA8888);
    const QString input = writeInput(QStringLiteral("hill_normal.png"), test::encodeWithQt(image));
    const QStringList arguments{QStringLiteral("--source-kind"), QStringLiteral("normal-gl"), QStringLiteral("-o"), QStringLiteral("out"), input};
    const BakeRun run = bake(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // readAs turns the decoded pixels into a source that carries a surface computed from its
    // vectors. Baking the plain pixels would treat the normal map's colours as a picture and give
    // quite different maps.
    const SourcePixels read = readAs(decodeImageFile(path(input)).pixels(), SourceKind::normalGl);
    for (MapKind kind : kAllKinds) {
        expectMap(QStringLiteral("out/") + mapName(kind), mapBytes(kind, bakeMap(kind, read, MapSettings::defaults(kind))).toVector(), size, size);
    }
    const auto stored = findPngText(test::readFileBytes(path(QStringLiteral("out/height-map.png"))), kProvenanceKeyword);
    ASSERT_TRUE(stored);
    const QJsonObject provenance = QJsonDocument::fromJson(*stored).object();
    EXPECT_EQ(provenance[QStringLiteral("recipe")][QStringLiteral("source")][QStringLiteral("kind")].toString(), QStringLiteral("normal-gl"));
    // The range depends on whether the surface is treated as repeating, so it is asked for with
    // the same seamless setting that the height map was baked with.
    EXPECT_EQ(provenance[QStringLiteral("heightRange")].toDouble(),
              read.surface->height(MapSettings::defaults(MapKind::height).seamless).range);
    // A missing field reads as 0, so this makes sure that a real value was stored and that the
    // hill is not flat.
    EXPECT_GT(provenance[QStringLiteral("heightRange")].toDouble(), 0);
    // The range is measured, no input: the same command is up to date.
    EXPECT_EQ(bake(QStringList{QStringLiteral("-u")} + arguments).errLines().value(0), QStringLiteral("[1/1] hill_normal.png: up to date"));
}

TEST_F(BakeCli, UpdateSkipsTheFilesOfEveryFormatWhileTheyAreCurrent) {
    const QString input = writeInput(QStringLiteral("wall.png"), test::noisePng(12, 10, 32));
    for (const char* format : {"tga", "tiff", "exr"}) {
        SCOPED_TRACE(format);
        // Two maps, the packed file and the base colour, so four files have to be current. In the
        // OpenEXR case some of them are of another format than the maps, and -u has to find the
        // provenance in each.
        const QStringList command{"--format", format, "-k", "ao", "-k", "roughness", "--orm", "--base-colour", "-o",
                                  QStringLiteral("out-") + format, input};
        ASSERT_EQ(bake(command).exitCode, 0);
        EXPECT_EQ(bake(QStringList{"-u"} + command).errLines().value(0), QStringLiteral("[1/1] wall.png: up to date"));
        // The new radius concerns the occlusion alone, yet the line counts all four files: an
        // input is either skipped or baked as a whole.
        const BakeRun changed = bake(QStringList{"-u", "--set", "ao.searchRadius=9"} + command);
        EXPECT_TRUE(changed.errLines().value(0).startsWith(QStringLiteral("[1/1] wall.png: 4 maps in "))) << changed.err.toStdString();
    }
}

TEST_F(BakeCli, ShardsBakeEveryInputExactlyOnceWhateverTheOrder) {
    QStringList inputs;
    // The names differ, which is needed because --flat puts all maps of a shard into one folder.
    for (int i = 0; i < 24; ++i) inputs << writeInput(QStringLiteral("in/t%1.png").arg(i), test::noisePng(4, 4, 100 + i));
    QStringList reversed = inputs;
    std::reverse(reversed.begin(), reversed.end());
    // With --flat the source's name must be in the pattern, or the maps of different inputs would
    // get the same file name.
    const QStringList common{QStringLiteral("-q"), QStringLiteral("-k"), QStringLiteral("height"), QStringLiteral("--flat"),
                             QStringLiteral("--name"), QStringLiteral("{source}_{suffix}")};
    QStringList all;
    for (int shard = 0; shard < 3; ++shard) {
        const QString part = QStringLiteral("%1/3").arg(shard);
        const BakeRun run = bake(common + QStringList{QStringLiteral("--shard"), part, QStringLiteral("-o"), QStringLiteral("s%1").arg(shard)} + inputs);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList mine = filesIn(QStringLiteral("s%1").arg(shard));
        // The names are fixed, so this does not depend on chance. An empty shard would leave the
        // check with the reversed list comparing nothing with nothing.
        EXPECT_FALSE(mine.isEmpty()) << "shard " << shard << " got nothing of 24";
        all += mine;
        // The list in another order gives each shard the same inputs.
        ASSERT_EQ(bake(common + QStringList{QStringLiteral("--shard"), part, QStringLiteral("-o"), QStringLiteral("r%1").arg(shard)} + reversed).exitCode, 0);
        // Machines that list the same folder in different orders must agree on who bakes what, so
        // the position of an input in the list may not matter.
        EXPECT_EQ(filesIn(QStringLiteral("r%1").arg(shard)), mine);
    }
    all.sort();
    QStringList expected;
    for (const QString& input : inputs) expected << QFileInfo(input).completeBaseName() + QStringLiteral("_height.png");
    expected.sort();
    // The list keeps duplicates, so an input baked by two shards makes it too long and one baked
    // by none makes it too short.
    EXPECT_EQ(all, expected);
}

// A value beyond the panel's sliders is baked as given, from --set as from a
// settings file, and said once on stderr (not under -q).
TEST_F(BakeCli, AValueOutsideThePanelsRangeIsBakedAsGivenAndSaid) {
    // The same file is used in all cases. What differs is the value and the way it reaches the
    // program.
    writeInput(QStringLiteral("in.png"), test::noisePng(24, 16, 5));
    test::writeFileBytes(path(QStringLiteral("wide.corvane.json")),
                         R"({"format": "corvane-recipe", "version": 1, "maps": {"ao": {"blurRadius": 99}}})");
    const QString said = QStringLiteral("corvane-bake: blurRadius 99 is outside the panel's range (0 to 20); baked as given\n");
    struct Case {
        const char* name;
        QStringList arguments;
        QString err;
    };
    // With a single kind the note names the field alone; where ao has a value that height does not
    // share, it names the kind in brackets. The last case uses 20, the end of the range, which
    // still counts as inside. Under -q the value is accepted without a word.
    const Case cases[] = {
        {"set", {"-k", "ao", "--set", "ao.blurRadius=99", "-o", "set", "in.png"}, said},
        {"settings file", {"-k", "ao", "--settings", "wide.corvane.json", "-o", "file", "in.png"}, said},
        {"some kinds", {"-k", "ao", "-k", "height", "--set", "ao.searchRadius=128", "-o", "some", "in.png"},
         QStringLiteral("corvane-bake: searchRadius 128 (ao) is outside the panel's range (2 to 64); baked as given\n")},
        {"quiet", {"-q", "-k", "ao", "--set", "blurRadius=99", "-o", "quiet", "in.png"}, {}},
        {"in range", {"-k", "ao", "--set", "blurRadius=20", "-o", "inside", "in.png"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BakeRun run = bake(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The note comes once, before the progress lines.
        const QString first = run.errLines().value(0) + u'\n';
        // Takes the first line only if it is a note and otherwise an empty string, which equals
        // the empty text of the two silent cases. A note that came after a progress line would not
        // be found here.
        EXPECT_EQ(first.startsWith(QStringLiteral("corvane-bake: ")) ? first : QString(), c.err) << run.err.toStdString();
        // One note in all, even if the value is looked at more than once during the run.
        EXPECT_EQ(run.err.count(QStringLiteral("corvane-bake: ")), c.err.isEmpty() ? 0 : 1) << run.err.toStdString();
    }
    // One rule, one map: the two roads give the same bytes.
    const QByteArray fromSet = test::readFileBytes(path(QStringLiteral("set/ambient-occlusion-map.png")));
    ASSERT_FALSE(fromSet.isEmpty());
    EXPECT_EQ(fromSet, test::readFileBytes(path(QStringLiteral("file/ambient-occlusion-map.png"))));
    // A radius of 99 must give another file than 20. If the program quietly cut values down to the
    // slider's end, the note would be wrong and this check would fail.
    EXPECT_NE(fromSet, test::readFileBytes(path(QStringLiteral("inside/ambient-occlusion-map.png"))));
}

// "-" reads the source from standard input (a file or a pipe behind it), and
// its maps are named as a file called "stdin" would be.
TEST_F(BakeCli, ADashReadsTheSourceFromStandardInput) {
    writeInput(QStringLiteral("a.png"), test::noisePng(16, 12, 7));
    writeInput(QStringLiteral("bad.png"), "no image");
    // Returns the function that bake() runs in the child. The file name is prepared beforehand, in
    // the parent, so that only open, dup2 and _exit are called after the fork.
    const auto stdinFrom = [this](const char* name) {
        const QByteArray file = QFile::encodeName(path(QString::fromUtf8(name)));
        return [file] {
            const int fd = ::open(file.constData(), O_RDONLY);
            // Exit status 99 is not one the tests expect from the program, so a failure to set up
            // standard input cannot pass for a result of the bake.
            if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(99);
        };
    };
    const BakeRun piped = bake({"-q", "-k", "height", "--flat", "--name", "{source}_{suffix}", "-o", "out", "-"}, stdinFrom("a.png"));
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    // The source part of the name is stdin, as the option holds no file name to take it from.
    EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("stdin_height.png")});
    ASSERT_EQ(bake({"-q", "-k", "height", "-o", "file", "a.png"}).exitCode, 0);
    // Pixels are compared and not bytes, because the files also record the name of their source.
    EXPECT_EQ(decodeImageFile(path(QStringLiteral("out/stdin_height.png"))).rgba,
              decodeImageFile(path(QStringLiteral("file/height-map.png"))).rgba);

    const BakeRun bad = bake({"-q", "-o", "out", "-"}, stdinFrom("bad.png"));
    EXPECT_EQ(bad.exitCode, 1);
    // In messages the input is called as it was typed, a plain dash, and not stdin.
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("[1/1] -: failed: unsupported or corrupt image"))) << bad.err.toStdString();
}

TEST_F(BakeCli, TheReportHasALinePerInputAndTheSummaryNamesTheFailed) {
    const QString good = writeInput(QStringLiteral("good.png"), test::noisePng(8, 8, 41));
    const QString bad = writeInput(QStringLiteral("bad.png"), "no image");
    const QStringList arguments{QStringLiteral("-k"), QStringLiteral("bump"), QStringLiteral("--report"), QStringLiteral("r.jsonl"),
                                QStringLiteral("-o"), QStringLiteral("out"), good, bad};
    const BakeRun first = bake(arguments);
    EXPECT_EQ(first.exitCode, 1);
    const QStringList lines = first.errLines();
    // Two inputs and the summary. The failure has its place in the order and does not stop the
    // run.
    ASSERT_EQ(lines.size(), 3) << first.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[1/2] good.png: 1 map in "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2/2] bad.png: failed: unsupported or corrupt image"))) << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Baked 1 of 2 inputs in \\d+\\.\\d\\d s; 1 failed: bad\\.png$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();

    const BakeRun second = bake(QStringList{QStringLiteral("-u")} + arguments);
    // The failed input is tried again and fails again; only the good one can be skipped. value(2)
    // is the summary, the third line.
    EXPECT_TRUE(second.errLines().value(2).contains(QStringLiteral("; 1 up to date; 1 failed: bad.png"))) << second.err.toStdString();
    const QList<QByteArray> report = test::readFileBytes(path(QStringLiteral("r.jsonl"))).split('\n');
    // The first run wrote two lines to the same file as well, so three pieces show that the second
    // run started the report anew.
    ASSERT_EQ(report.size(), 3);  // two lines and the final newline
    EXPECT_TRUE(report[2].isEmpty());
    // A skipped input is reported with its files too, so whoever reads the report learns where the
    // maps are without knowing which run made them.
    const QJsonObject skipped = QJsonDocument::fromJson(report[0]).object();
    EXPECT_EQ(skipped[QStringLiteral("input")].toString(), good);
    EXPECT_EQ(skipped[QStringLiteral("status")].toString(), QStringLiteral("up to date"));
    EXPECT_EQ(skipped[QStringLiteral("outputs")].toArray().first().toString(), QStringLiteral("out/good/bump-map.png"));
    const QJsonObject failed = QJsonDocument::fromJson(report[1]).object();
    EXPECT_EQ(failed[QStringLiteral("status")].toString(), QStringLiteral("failed"));
    EXPECT_TRUE(failed[QStringLiteral("reason")].toString().startsWith(QStringLiteral("unsupported or corrupt image")))
        << failed[QStringLiteral("reason")].toString().toStdString();
    // The key may be there, but nothing is listed for an input that produced no files.
    EXPECT_TRUE(failed[QStringLiteral("outputs")].toArray().isEmpty());

    // A baked input's line tells its time and peak memory.
    ASSERT_EQ(bake({QStringLiteral("-q"), QStringLiteral("--report"), QStringLiteral("one.jsonl"), QStringLiteral("-o"), QStringLiteral("o2"), good}).exitCode, 0);
    // With one input the report is a single JSON object and a newline, so the whole file can be
    // parsed at once.
    const QJsonObject baked = QJsonDocument::fromJson(test::readFileBytes(path(QStringLiteral("one.jsonl")))).object();
    EXPECT_EQ(baked[QStringLiteral("status")].toString(), QStringLiteral("baked"));
    EXPECT_EQ(baked[QStringLiteral("outputs")].toArray().size(), 6);
    EXPECT_GT(baked[QStringLiteral("seconds")].toDouble(), 0);
    // One megabyte is far less than a running program needs. The check tells a value in bytes from
    // one that is zero, missing or counted in kilobytes.
    EXPECT_GT(baked[QStringLiteral("peakResidentBytes")].toDouble(), 1e6);

    // A report that cannot be written whole fails the run, though the maps are written.
    const BakeRun full = bake({QStringLiteral("-q"), QStringLiteral("--report"), QStringLiteral("/dev/full"), QStringLiteral("-o"),
                               QStringLiteral("o3"), good});
    // /dev/full refuses every write for lack of space, but opening it works, so the error comes up
    // only while the report is written. The exit status is 1 and not 2, because the work had begun
    // and the six maps are kept.
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, QStringLiteral("corvane-bake: cannot write the report /dev/full: No space left on device\n"));
    EXPECT_EQ(filesIn(QStringLiteral("o3")).size(), 6);
}

// Small inputs are baked side by side, one per thread: the files hold the
// bytes one input at a time writes, and the lines and the report keep the
// inputs' order, a failure in its place.
TEST_F(BakeCli, SmallInputsBakedSideBySideWriteTheSameBytesInTheSameOrder) {
    QStringList inputs;
    // The widths run from 40 to 80 pixels in steps of 8, so the inputs take different times and
    // may finish in another order than they were started.
    for (int i = 0; i < 6; ++i) inputs << writeInput(QStringLiteral("in-%1.png").arg(i), test::noisePng(40 + 8 * i, 32, 50 + i));
    const QByteArray whole = test::noisePng(64, 64, 7);
    // The cut file goes to index 3, the fourth place, which is why the loop below expects [4/7]
    // there.
    inputs.insert(3, writeInput(QStringLiteral("cut.png"), whole.left(whole.size() / 2)));
    // The report lies beside the output folder and not in it, so the file lists of the two folders
    // can be compared directly.
    const auto run = [&](const QString& threads, const QString& out) {
        return bake(QStringList{QStringLiteral("-j"), threads, QStringLiteral("--report"), out + QStringLiteral(".jsonl"),
                                QStringLiteral("-o"), out} +
                    inputs);
    };
    const BakeRun alone = run(QStringLiteral("1"), QStringLiteral("one"));
    const BakeRun sideBySide = run(QStringLiteral("4"), QStringLiteral("four"));
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(sideBySide.exitCode, 1);
    // Removes " in 0.12 s" and what follows up to the end of the line, since times differ between
    // runs. What remains, such as [1/7] in-0.png: 6 maps, must be the same for both.
    const auto withoutTimes = [](QString err) { return err.replace(QRegularExpression(QStringLiteral(" in \\d[^\\n]*")), QString()); };
    EXPECT_EQ(withoutTimes(sideBySide.err), withoutTimes(alone.err));
    const QStringList lines = sideBySide.errLines();
    ASSERT_EQ(lines.size(), 8) << sideBySide.err.toStdString();
    for (int i = 0; i < 7; ++i) {
        const QString expected = i == 3 ? QStringLiteral("[4/7] cut.png: failed: ")
                                        : QStringLiteral("[%1/7] %2: 6 maps in ").arg(i + 1).arg(inputs[i]);
        EXPECT_TRUE(lines[i].startsWith(expected)) << lines[i].toStdString();
    }
    const QList<QByteArray> report = test::readFileBytes(path(QStringLiteral("four.jsonl"))).split('\n');
    // Seven lines and the empty piece after the last newline.
    ASSERT_EQ(report.size(), 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(QJsonDocument::fromJson(report[i]).object()[QStringLiteral("input")].toString(), inputs[i]);
    for (const QString& input : inputs) {
        const QString folder = QFileInfo(input).completeBaseName();
        // For the cut file both lists are empty, so neither run left anything behind, and the loop
        // below has nothing to compare for it.
        EXPECT_EQ(filesIn(QStringLiteral("four/") + folder), filesIn(QStringLiteral("one/") + folder)) << folder.toStdString();
        for (const QString& file : filesIn(QStringLiteral("one/") + folder)) {
            EXPECT_EQ(test::readFileBytes(path(QStringLiteral("four/%1/%2").arg(folder, file))),
                      test::readFileBytes(path(QStringLiteral("one/%1/%2").arg(folder, file))))
                << file.toStdString();
        }
    }
}

// Per-input peaks for a report are read by resetting the kernel's peak, which
// would hide the run's own peak from whoever measures the process (time -v, a
// scheduler): without --report the process's peak is left whole.
TEST_F(BakeCli, WithoutAReportTheProcessKeepsItsOwnPeakMemory) {
    // 2048 × 2048 pixels of four bytes are about 17 MB before any map is computed, so the bake's
    // memory stands out clearly from what the program needs to start.
    const QString input = writeInput(QStringLiteral("big.png"), test::noisePng(2048, 2048, 9));
    ASSERT_EQ(bake({QStringLiteral("-q"), QStringLiteral("--report"), QStringLiteral("r.jsonl"), QStringLiteral("-o"), QStringLiteral("a"), input}).exitCode, 0);
    const double reported = QJsonDocument::fromJson(test::readFileBytes(path(QStringLiteral("r.jsonl")))).object()[QStringLiteral("peakResidentBytes")].toDouble();
    // The comparison below means something only if the bake uses a lot of memory. With a small
    // peak the start of the program alone could reach four fifths of it.
    ASSERT_GT(reported, 80e6);

    // The child's own peak, as wait4 hands it to its parent.
    const std::string baker = CORVANE_BAKE_PATH;
    const std::string out = path(QStringLiteral("b")).toStdString();
    const std::string source = path(input).toStdString();
    // The pointers lead into the three strings above, which have to live until the child is
    // started. The list must end with a null pointer. The casts are needed for the type the call
    // asks for.
    std::vector<char*> argv{const_cast<char*>(baker.c_str()), const_cast<char*>("-q"), const_cast<char*>("-o"),
                            const_cast<char*>(out.c_str()), const_cast<char*>(source.c_str()), nullptr};
    pid_t child = 0;
    // No file actions or attributes are given, so the child runs in the test's own folder. That is
    // why both the output and the source are full paths here.
    ASSERT_EQ(posix_spawn(&child, baker.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. QProcess would collect the child itself and the
    // figure would not be available.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Linux counts ru_maxrss in KiB, hence the factor 1024. The fifth that is allowed covers
    // differences between two runs of the same bake; a peak that had been reset near the end would
    // fall short of it.
    EXPECT_GT(static_cast<double>(usage.ru_maxrss) * 1024, 0.8 * reported) << "kernel's peak " << usage.ru_maxrss << " KiB, report's " << reported;
}

TEST_F(BakeCli, FastCompressionWritesTheSamePixelsInTheSameBytesOnAnyThreadCount) {
    // Several bands per map, so the bands and their dictionaries are at work.
    const QString input = writeInput(QStringLiteral("in.png"), test::noisePng(300, 260, 51));
    QStringList folders;
    for (const char* threads : {"1", "5"}) {
        folders << QStringLiteral("fast-j") + QLatin1String(threads);
        const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("--compression"), QStringLiteral("fast"), QStringLiteral("-j"),
                                  QLatin1String(threads), QStringLiteral("-o"), folders.back(), input});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    // The same input without the option, as the file to compare with.
    ASSERT_EQ(bake({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("balanced"), input}).exitCode, 0);
    for (MapKind kind : kAllKinds) {
        SCOPED_TRACE(name(kind));
        const QString file = QLatin1Char('/') + mapName(kind);
        // Fast compression must be lossless: the pixels are those of a plain bake.
        expectMap(folders[0] + file, pipelineMap(input, kind, MapSettings::defaults(kind)), 300, 260);
        EXPECT_EQ(test::readFileBytes(path(folders[0] + file)), test::readFileBytes(path(folders[1] + file)));
        // If the option were accepted but ignored, the two files would be equal, and the checks
        // above would not notice.
        EXPECT_NE(test::readFileBytes(path(folders[0] + file)), test::readFileBytes(path(QStringLiteral("balanced") + file)));
    }
}

TEST_F(BakeCli, HelpTablesEveryKindFieldDefaultAndPreset) {
    const BakeRun run = bake({QStringLiteral("--help")});
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    // Returns the first line with this beginning, or an empty string, which then fails the check
    // that uses it.
    const auto lineStartingWith = [&](const QString& start) {
        for (const QString& line : lines) {
            if (line.startsWith(start)) return line;
        }
        return QString();
    };
    for (MapKind kind : kAllKinds) {
        // The spaces on both sides are part of the search, so a name is found only at the start of
        // a table row and not as the beginning of a longer word.
        const QString line = lineStartingWith(QStringLiteral("  ") + qtext(name(kind)) + QLatin1Char(' '));
        EXPECT_TRUE(line.contains(qtext(label(kind))) && line.contains(mapName(kind))) << name(kind);
    }
    // "2 (normal 1, bump 1, roughness 4); panel range 0 to 20": the default
    // most kinds share, then the kinds whose default differs.
    for (const SettingField& field : settingFields()) {
        const QString line = lineStartingWith(QStringLiteral("  ") + qtext(field.name) + QLatin1Char(' '));
        // The first group is the shared default, the second the text in brackets, which is either
        // "every kind" or the exceptions.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^  \\S+ +(\\S+) \\(([^)]*)\\); ")).match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        std::map<QString, QString> defaults;
        // First every kind gets the shared value, then the exceptions replace it. For "2 (normal
        // 1, bump 1, roughness 4)" that leaves 2 for ao, height and cavity.
        for (MapKind kind : kAllKinds) defaults[qtext(name(kind))] = match.captured(1);
        if (match.captured(2) != QStringLiteral("every kind")) {
            for (const QString& item : match.captured(2).split(QStringLiteral(", "))) {
                defaults[item.section(u' ', 0, 0)] = item.section(u' ', 1);
            }
        }
        for (MapKind kind : kAllKinds) {
            const MapSettings settings = MapSettings::defaults(kind);
            // The member pointer in the field's row reads the value from the real defaults, so the
            // help cannot fall behind when a default is changed.
            const QString expected =
                field.isNumber() ? QString::number(settings.*std::get<double MapSettings::*>(field.member))
                                 : QString::fromLatin1(settings.*std::get<bool MapSettings::*>(field.member) ? "true" : "false");
            EXPECT_EQ(defaults[qtext(name(kind))], expected) << field.name << " for " << name(kind);
        }
        // A table row has to fit a terminal of 80 columns.
        EXPECT_LE(line.size(), 80) << line.toStdString();
    }
    // A preset's entry: its line and the indented lines under it.
    for (const StylePreset& preset : stylePresets()) {
        const QString start = QStringLiteral("  \"") + qtext(preset.name) + QLatin1Char('"');
        const qsizetype at = lines.indexOf(lineStartingWith(start));
        ASSERT_GE(at, 0) << preset.name;
        QString entry = lines[at];
        // A long preset entry is wrapped; the continuation lines are indented by six spaces. They
        // are joined with single spaces, so the check does not depend on where the line was
        // broken.
        for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith(QStringLiteral("      ")); ++i) entry += u' ' + lines[i].trimmed();
        // The detail scale is the last item of an entry, so finding it at the end shows that the
        // entry was printed in full.
        EXPECT_TRUE(entry.endsWith(QStringLiteral("detailScale ") + QString::number(preset.detailScale))) << entry.toStdString();
    }
    // The formats section names every format the codec reads, from its own list.
    const QString formats = run.out.section(QStringLiteral("Input formats"), 1).section(QStringLiteral("\n\n"), 0, 0).simplified();
    // The text was reduced to single spaces beforehand, so a name that holds a space is found even
    // if the help wraps inside it.
    for (const ImageFormat& format : readableImageFormats()) {
        EXPECT_TRUE(formats.contains(format.name)) << format.name.toStdString() << " not in: " << formats.toStdString();
    }

    const BakeRun version = bake({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("corvane-bake " CORVANE_VERSION "\n"));
}

// The material files and the extra maps a preset asks for: every file the
// materials name is in the set, each slot holds the file it says, a normal
// map of the other convention is the one a bake with it makes, the mask map
// is the occlusion and roughness as HDRP packs them, and -u knows the set.
TEST_F(BakeCli, MaterialsNameEveryMapOfTheirSetAndTheSetStaysWhole) {
    const QString input = writeInput(QStringLiteral("brick.tga"), test::tgaFile(test::patternPixels(24, 18), 24, 18, {}));
    // The quiet switch has to stay first, because the later runs drop it with mid(1). The kinds
    // are not given, so all six are baked.
    const QStringList options{QStringLiteral("-q"), QStringLiteral("--naming"), QStringLiteral("ambientcg"),
                              QStringLiteral("--set"), QStringLiteral("normal.directXGreen=true"), QStringLiteral("--material"),
                              QStringLiteral("usd"), QStringLiteral("--material"), QStringLiteral("gltf"),
                              QStringLiteral("--mask-map"), QStringLiteral("0.25"), QStringLiteral("-o"), QStringLiteral("out"), input};
    const BakeRun run = bake(options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList expected;
    // Built by hand and not taken from the parser. The materials are named in their fixed order,
    // gltf,usd, although the command line gives usd first.
    ExportOptions exports;
    exports.naming = "ambientcg";
    exports.maskMap = true;
    exports.materials = "gltf,usd";
    for (const NamedExportFile& file : exportFileNames(kAllMapKinds, exports, "brick", true)) expected << QString::fromStdString(file.fileName);
    expected.sort();
    EXPECT_EQ(filesIn(QStringLiteral("out")), expected);

    // glTF: each slot by its relative URI, every one a file of the set.
    const QJsonObject gltf = QJsonDocument::fromJson(test::readFileBytes(path(QStringLiteral("out/brick.gltf")))).object();
    const QJsonArray images = gltf[QStringLiteral("images")].toArray();
    // A glTF slot holds the index of a texture, the texture holds the index of an image, and the
    // image holds the file name. The function follows these three steps.
    const auto uriOf = [&](const QJsonValue& slot) {
        const int texture = slot[QStringLiteral("index")].toInt();
        return images[gltf[QStringLiteral("textures")][texture][QStringLiteral("source")].toInt()][QStringLiteral("uri")].toString();
    };
    const QJsonObject material = gltf[QStringLiteral("materials")][0].toObject();
    const QJsonObject pbr = material[QStringLiteral("pbrMetallicRoughness")].toObject();
    EXPECT_EQ(uriOf(pbr[QStringLiteral("baseColorTexture")]), QStringLiteral("brick_Color.png"));
    // glTF expects normal maps in the OpenGL convention. The settings ask for DirectX, so the set
    // needs the other map as well, and the material has to name that one.
    EXPECT_EQ(uriOf(material[QStringLiteral("normalTexture")]), QStringLiteral("brick_NormalGL.png"));
    // Occlusion and metallic-roughness share one file: glTF reads occlusion from red, roughness
    // from green and metalness from blue, which is how the packed file is laid out.
    EXPECT_EQ(uriOf(material[QStringLiteral("occlusionTexture")]), QStringLiteral("brick_ORM.png"));
    EXPECT_EQ(uriOf(pbr[QStringLiteral("metallicRoughnessTexture")]), QStringLiteral("brick_ORM.png"));
    for (const QJsonValue& image : images) EXPECT_TRUE(expected.contains(image[QStringLiteral("uri")].toString()));

    // USD: every asset beside it, the colour as sRGB and the data raw.
    const QString usd = QString::fromUtf8(test::readFileBytes(path(QStringLiteral("out/brick.usda"))));
    // Finds a file name between two @ signs, skips one line and takes the colour space from the
    // line after it, so the three lines have to stand in this order.
    const QRegularExpression reader(QStringLiteral("asset inputs:file = @([^@]+)@\\n[^\\n]*\\n\\s*token inputs:sourceColorSpace = \"(\\w+)\""));
    QStringList readers;
    for (auto it = reader.globalMatch(usd); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        readers << match.captured(1) + u' ' + match.captured(2);
    }
    // Only the colour is sRGB. If the other maps were read that way, a renderer would bend their
    // values before using them. The order is that of the file.
    EXPECT_EQ(readers, (QStringList{"brick_Color.png sRGB", "brick_Roughness.png raw", "brick_NormalGL.png raw",
                                    "brick_AmbientOcclusion.png raw", "brick_Displacement.png raw"}));

    // Both conventions, each as its own bake makes it.
    MapSettings normal = MapSettings::defaults(MapKind::normal);
    // The run was made with the DirectX setting, and yet both files must be right. Each is
    // compared with a separate bake, so a copy of one under both names would fail.
    for (const bool directX : {false, true}) {
        normal.directXGreen = directX;
        expectMap(directX ? QStringLiteral("out/brick_NormalDX.png") : QStringLiteral("out/brick_NormalGL.png"),
                  pipelineMap(input, MapKind::normal, normal), 24, 18);
    }
    // The mask map: R metalness, G occlusion, B white, A 1 - roughness.
    const Pixels occlusion = test::straightRgbaOf(path(QStringLiteral("out/brick_AmbientOcclusion.png")));
    const Pixels roughness = test::straightRgbaOf(path(QStringLiteral("out/brick_Roughness.png")));
    const Pixels mask = test::straightRgbaOf(path(QStringLiteral("out/brick_MaskMap.png")));
    // Fatal, since the loop reads all three images with the same index.
    ASSERT_EQ(mask.size(), occlusion.size());
    for (std::size_t i = 0; i < mask.size(); i += 4) {
        // Metalness is 0.25 × 255 = 63.75, rounded to 64. Alpha is smoothness, the reverse of
        // roughness: a roughness byte of 200 has to become 55.
        ASSERT_EQ((std::array<int, 4>{mask[i], mask[i + 1], mask[i + 2], mask[i + 3]}),
                  (std::array<int, 4>{64, occlusion[i], 255, 255 - roughness[i]})) << i / 4;
    }

    // The materials carry the provenance: -u passes the whole set, and bakes it again without one of them.
    const BakeRun again = bake(QStringList{QStringLiteral("-u")} + options.mid(1));
    EXPECT_TRUE(again.err.contains(QStringLiteral("up to date"))) << again.err.toStdString();
    // Only a material is removed and all the maps stay, so the material has to be among the files
    // that -u checks.
    QFile::remove(path(QStringLiteral("out/brick.usda")));
    const BakeRun mended = bake(QStringList{QStringLiteral("-u")} + options.mid(1));
    EXPECT_FALSE(mended.err.contains(QStringLiteral("up to date"))) << mended.err.toStdString();
    EXPECT_EQ(filesIn(QStringLiteral("out")), expected);
}

// What a material cannot be made of is refused before anything is read; what
// a set lacks is left out of the material, not faked.
TEST_F(BakeCli, MaterialsRefuseWhatTheyCannotReadAndLeaveOutWhatIsMissing) {
    const QString input = writeInput(QStringLiteral("brick.png"), test::noisePng(8, 8, 3));
    struct Refusal {
        QStringList options;
        const char* reason;
    };
    // The reasons are parts of the message. The first refusal comes from two options that are each
    // fine alone, and the last one from kinds that were left out.
    const Refusal refusals[] = {
        {{QStringLiteral("--material"), QStringLiteral("gltf"), QStringLiteral("--format"), QStringLiteral("tga")},
         "--material: a glTF 2.0 material reads PNG textures; its maps need the PNG format, not TGA"},
        {{QStringLiteral("--material"), QStringLiteral("obj")}, "--material: unknown material 'obj' (gltf, usd)"},
        {{QStringLiteral("--naming"), QStringLiteral("godot")}, "--naming: unknown naming 'godot' (plain, engine, polyhaven, ambientcg, unreal)"},
        {{QStringLiteral("--mask-map"), QStringLiteral("-k"), QStringLiteral("normal")}, "--mask-map needs the ao and roughness kinds"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.options.join(u' ').toStdString());
        const BakeRun run = bake(r.options + QStringList{QStringLiteral("-o"), QStringLiteral("refused"), input});
        // These are mistakes on the command line, so the status is 2 and the output folder is not
        // even created.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.reason))) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("refused"))));
    }
    // Only the normal map is baked, so the material has no occlusion or roughness to refer to.
    const BakeRun run = bake({QStringLiteral("-q"), QStringLiteral("--material"), QStringLiteral("gltf"), QStringLiteral("-k"),
                              QStringLiteral("normal"), QStringLiteral("-o"), QStringLiteral("out"), input});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The base colour was not asked for; it is there because the material needs it.
    EXPECT_EQ(filesIn(QStringLiteral("out")), (QStringList{"base-color-map.png", "material.gltf", "normal-map.png"}));
    const QJsonObject material =
        QJsonDocument::fromJson(test::readFileBytes(path(QStringLiteral("out/material.gltf"))))[QStringLiteral("materials")][0].toObject();
    // The slots must be absent, since a slot naming a file that was not written would leave the
    // material with a broken reference.
    EXPECT_FALSE(material.contains(QStringLiteral("occlusionTexture")));
    EXPECT_FALSE(material[QStringLiteral("pbrMetallicRoughness")].toObject().contains(QStringLiteral("metallicRoughnessTexture")));
    // Makes sure that the material was parsed at all: on an empty object the two checks above
    // would pass as well.
    EXPECT_TRUE(material.contains(QStringLiteral("normalTexture")));
}

}  // namespace
}  // namespace corvane
