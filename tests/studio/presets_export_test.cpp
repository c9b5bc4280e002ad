#include "tests/support/format_files.h"
#include "tests/support/test_images.h"
#include "tests/studio/studio_fixture.h"
#include "tests/support/small_disk.h"

#include "codec/writers/openexr_writer.h"
#include "codec/writers/file_text.h"
#include "codec/writers/png_text.h"
#include "codec/provenance.h"
#include "pipeline/export_maps.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/style_presets.h"

#include <QDir>
#include <QUrl>
#include <QFile>
#include <QFileInfo>

namespace corvane::test {
namespace {

class PresetsAndReset : public StudioTest {};

TEST_F(PresetsAndReset, CustomChangesNothing) {
    loadBrick();
    const int before = announcements;
    waitFor(state().applyPreset(0));
    EXPECT_EQ(announcements, before);
    EXPECT_EQ(state().settings(MapKind::ao), MapSettings::defaults(MapKind::ao));
}

TEST_F(PresetsAndReset, APresetSetsFiveFieldsAndBakesTheSelectedKind) {
    loadBrick();
    waitFor(state().applyPreset(1));
    const MapSettings& s = state().settings(MapKind::ao);
    EXPECT_EQ(s.searchRadius, 32.0);
    EXPECT_EQ(s.heightStrength, 0.3);
    EXPECT_EQ(s.aoIntensity, 0.8);
    EXPECT_EQ(s.blurRadius, 5.0);
    EXPECT_EQ(s.detailScale, 0.7);
    EXPECT_TRUE(statuses.contains("Soft preset applied to Ambient occlusion. Regenerating…"));
    ASSERT_EQ(worker->jobs.size(), 1u);
    EXPECT_EQ(readBakeJob(worker->jobs[0]).settings, s);
    EXPECT_TRUE(state().hasResult(MapKind::ao));
}

TEST_F(PresetsAndReset, WithoutASourceAPresetOnlyChangesSettings) {
    state().selectKind(MapKind::bump);
    waitFor(state().applyPreset(5));
    EXPECT_EQ(state().status(), "Wood / fabric preset applied to Bump map. Regenerating…");
    EXPECT_EQ(state().settings(MapKind::bump).blurRadius, 0.0);
    EXPECT_TRUE(worker->jobs.empty());
}

TEST_F(PresetsAndReset, ResetRestoresEveryFieldAndKeepsTheMap) {
    loadBrick();
    state().selectKind(MapKind::roughness);
    waitFor(state().applyPreset(3));
    state().setTruth(&MapSettings::seamless, false);
    state().setNumber(&MapSettings::contrast, 1.9);
    const Bytes shown = state().output(MapKind::roughness).pixels->bytes;
    state().resetKind();
    EXPECT_EQ(state().settings(MapKind::roughness), MapSettings::defaults(MapKind::roughness));
    EXPECT_EQ(state().status(), "Defaults restored for Roughness.");
    EXPECT_TRUE(state().output(MapKind::roughness).pixels->bytes.isSameArray(shown));
    EXPECT_EQ(worker->jobs.size(), 1u);
}

class Export : public StudioTest {
protected:
    // The written file holds exactly the stored map bytes, as 8-bit RGBA.
    void expectFileHoldsMap(const QString& path, MapKind kind) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        const PngHeader header = readPngHeader(readFileBytes(path));
        EXPECT_EQ(header.colourType, 6);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(straightRgbaOf(path), state().output(kind).pixels->rgba().toVector()) << path.toStdString();
    }

    // From now on, every change the state announces adds the export's
    // progress to `progress` as (written, total); -1 for none.
    void recordExportProgress() {
        QObject::connect(&state(), &StudioPageState::changed, [this] {
            const auto& p = state().exportProgress();
            progress.emplace_back(p ? p->written : -1, p ? p->total : -1);
        });
    }
    std::vector<std::pair<int, int>> progress;
};

TEST_F(Export, OneMapThroughTheSaveDialog) {
    loadBrick();
    bake(false);
    const QString path = tempPath("my ao");  // written exactly as answered, no extension added
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().exportMap());
    EXPECT_EQ(dialogs->saveTitles, QStringList{"Export Ambient occlusion"});
    EXPECT_EQ(dialogs->saveSuggestions, QStringList{"ambient-occlusion.png"});
    expectFileHoldsMap(path, MapKind::ao);
    EXPECT_EQ(state().status(), "Exported Ambient occlusion to " + path);
}

TEST_F(Export, AnExportedMapTellsTheSourceFileSettingsAndOptionsThatMadeIt) {
    const QString source = writeImage("wall.png", noisePng(16, 12, 7));
    waitFor(state().loadFile(source));
    state().selectKind(MapKind::cavity);
    bake(false);
    const QString path = tempPath("cavity.png");
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().exportMap());
    const QByteArray png = readFileBytes(path);
    EXPECT_EQ(findPngText(png, "Software"), softwareText());
    const Provenance expected{*identifySource(source), recipeJson(state().recipe()), std::nullopt, std::nullopt};
    EXPECT_EQ(findPngText(png, kProvenanceKeyword), provenanceJson(expected));
    EXPECT_TRUE(provenanceJson(expected).contains("\"name\":\"wall.png\""));

    // A setting changed after the bake: the file still records what the map was baked with.
    const MapSettings bakedWith = state().settings(MapKind::cavity);
    state().setNumber(&MapSettings::heightStrength, bakedWith.heightStrength + 0.25);
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().exportMap());
    EXPECT_EQ(findPngText(readFileBytes(path), kProvenanceKeyword), provenanceJson(expected));
}

TEST_F(Export, NothingToExportOrACancelledDialogChangesNothing) {
    loadBrick();
    waitFor(state().exportMap());  // no map: no dialog
    EXPECT_TRUE(dialogs->saveTitles.isEmpty());
    bake(false);
    const QString status = state().status();
    dialogs->saveAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().exportMap());
    dialogs->folderAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), status);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// While an export writes, the status line no longer reports the one before.
TEST_F(Export, ANewExportClearsTheLastOnesStatus) {
    loadBrick();
    bake(false);
    std::vector<QString> statusWhileWriting;
    QObject::connect(&state(), &StudioPageState::changed, [&] {
        if (state().exportProgress()) statusWhileWriting.push_back(state().status());
    });
    for (int round = 0; round < 2; ++round) {
        dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
        waitFor(state().exportAll());
        dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(dir.filePath("single.png")));
        waitFor(state().exportMap());
    }
    EXPECT_EQ(state().status(), "Exported Ambient occlusion to " + dir.filePath("single.png"));
    ASSERT_FALSE(statusWhileWriting.empty());
    for (const QString& status : statusWhileWriting) EXPECT_EQ(status, "");
}

TEST_F(Export, AllMapsInKindOrderWithTheirFixedNames) {
    loadBrick();
    state().selectKind(MapKind::normal);
    bake(false);
    state().selectKind(MapKind::height);
    bake(false);
    recordExportProgress();
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Exported 2 map(s) to " + dir.path());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {-1, -1}}));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Time | QDir::Reversed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"height-map.png", "normal-map.png"}));
    expectFileHoldsMap(dir.filePath("height-map.png"), MapKind::height);
    expectFileHoldsMap(dir.filePath("normal-map.png"), MapKind::normal);

    bake(true);
    writeImage("normal-map.png", "old bytes");  // replaced without a question
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
    progress.clear();
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Exported 6 map(s) to " + dir.path());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {-1, -1}}));
    EXPECT_FALSE(state().exportProgress());
    for (MapKind kind : kAllMapKinds) {
        expectFileHoldsMap(dir.filePath(QString::fromStdString(mapFileName(kind))), kind);
    }
}

// The base colour comes after the maps, counted in the progress and named in
// the status, holding the source's pixels as the bakes read them.
TEST_F(Export, TheSourceAsBaseColourFollowsTheMaps) {
    loadBrick();
    state().selectKind(MapKind::normal);
    bake(false);
    state().selectKind(MapKind::height);
    bake(false);
    ExportOptions options;
    options.baseColour = true;
    EXPECT_FALSE(state().setExportOptions(options));
    recordExportProgress();
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Exported 2 map(s) and base-color-map.png to " + dir.path());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {-1, -1}}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"base-color-map.png", "height-map.png", "normal-map.png"}));
    EXPECT_EQ(straightRgbaOf(dir.filePath("base-color-map.png")), straightRgba8(state().source()->rgba.view()));
}

// Export all writes what the window's naming and material ask for: the
// Unreal names with a DirectX normal map from an OpenGL bake, its OpenGL twin
// for the materials, and the materials last, naming the files written.
TEST_F(Export, APresetsNamesAndTheMaterialsFollowTheMaps) {
    loadBrick();
    for (MapKind kind : {MapKind::normal, MapKind::ao, MapKind::roughness}) {
        state().selectKind(kind);
        bake(false);
    }
    ExportOptions options;
    options.naming = "unreal";
    options.materials = "gltf,usd";
    EXPECT_FALSE(state().setExportOptions(options));
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
    waitFor(state().exportAll());
    const QString stem = state().sourceStem();
    EXPECT_EQ(state().status(), QStringLiteral("Exported 2 map(s), T_%1_N_GL.png, T_%1_N.png, T_%1_BC.png, T_%1_ORM.png, %1.gltf and %1.usda to ")
                                        .arg(stem) + dir.path());
    // The DirectX file is what a bake with that setting makes.
    MapSettings directX = state().settings(MapKind::normal);
    directX.directXGreen = true;
    const DisplayImage& source = *state().source();
    EXPECT_EQ(straightRgbaOf(dir.filePath(QStringLiteral("T_%1_N.png").arg(stem))),
              mapBytes(MapKind::normal, bakeMap(MapKind::normal, source.pixels(), directX)).toVector());
    EXPECT_EQ(straightRgbaOf(dir.filePath(QStringLiteral("T_%1_N_GL.png").arg(stem))), state().output(MapKind::normal).pixels->rgba().toVector());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 8);  // and none under the kind's own name
    const QByteArray gltf = readFileBytes(dir.filePath(stem + QStringLiteral(".gltf")));
    EXPECT_TRUE(gltf.contains(QStringLiteral("\"uri\": \"T_%1_N_GL.png\"").arg(QString::fromLatin1(QUrl::toPercentEncoding(stem))).toUtf8()))
        << gltf.toStdString();
}

// A failed write says so; files written before stay and the rest are not written.
TEST_F(Export, FailuresAreReportedAndLeaveNoPartialFiles) {
    loadBrick();
    bake(true);
    QDir(dir.path()).mkdir("bump-map.png");  // a folder where the bump map should go
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(dir.path()));
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Export failed: " + dir.filePath("bump-map.png") + ": Is a directory");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("normal-map.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("roughness-map.png")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // no temporary file left behind
    EXPECT_FALSE(state().exportProgress()) << "a failed export shows no progress";

    const QString existing = writeImage("keep.png", "previous export");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(existing));
    waitFor(state().exportMap());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (state().status().startsWith("Export failed: ")) {
        EXPECT_EQ(readFileBytes(existing), QByteArray("previous export"));
    }  // as root the folder stays writable; the next case fails for everyone

    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(dir.filePath("no such folder/ao.png")));
    waitFor(state().exportMap());
    EXPECT_EQ(state().status(), "Export failed: " + dir.filePath("no such folder/ao.png") + ": No such file or directory");
    EXPECT_FALSE(state().exportProgress());

    dialogs->saveAnswers.push_back(ScriptedDialogs::failing());
    waitFor(state().exportMap());
    EXPECT_EQ(state().status(), "Export failed: the dialog could not be shown");
}

// Export-all keeps its order and its rule on a full disk: the maps written
// before stay whole, the rest are not written, and the status gives the
// system's own reason.
TEST_F(Export, AFullDiskStopsExportAllWithTheSystemsReason) {
    SmallDisk disk("4m");  // room for some of the brick's six maps, not all
    if (!disk.mounted()) GTEST_SKIP() << SmallDisk::kSkipMessage;
    loadBrick();
    bake(true);
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(disk.path()));
    waitFor(state().exportAll());
    const QStringList written = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_LT(written.size(), kMapKindCount);
    QStringList expected;
    for (int i = 0; i < written.size(); ++i) {
        const MapKind kind = kAllMapKinds[static_cast<std::size_t>(i)];
        expected << QString::fromUtf8(fileStem(kind).data()) + "-map.png";
        expectFileHoldsMap(disk.filePath(expected.back()), kind);
    }
    QStringList sortedWritten = written;
    sortedWritten.sort();
    expected.sort();
    EXPECT_EQ(sortedWritten, expected);  // no temporary left
    const MapKind failed = kAllMapKinds[static_cast<std::size_t>(written.size())];
    EXPECT_EQ(state().status(), "Export failed: " + disk.filePath(QString::fromUtf8(fileStem(failed).data()) + "-map.png") +
                                    ": No space left on device");
}

// OpenEXR from the window: every grey map holds its field, baked again from
// the source since the window keeps none; a switch the format cannot hold is refused.
TEST_F(Export, OpenExrHoldsEachGreyMapsFieldAndTheNormalMapsValues) {
    const QString source = writeImage("wall.png", noisePng(24, 16, 5));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(source));
    waitFor(state().pickFile());
    bake(true);
    ExportOptions options;
    options.fileFormat = "exr";
    options.depth16 = true;
    EXPECT_EQ(state().setExportOptions(options).value_or(QString()),
              "16-bit height and bump are for PNG and TIFF; OpenEXR height and bump hold the float heights already");
    options.depth16 = false;
    EXPECT_FALSE(state().setExportOptions(options));

    const QString out = tempPath("exr");
    QDir().mkpath(out);
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(out));
    waitFor(state().exportAll());
    QStringList expected;
    for (MapKind kind : kAllMapKinds) expected << QString::fromUtf8(fileStem(kind).data()) + "-map.exr";
    expected.sort();
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), expected);
    for (MapKind kind : kAllMapKinds) {
        SCOPED_TRACE(std::string(name(kind)));
        const BakeResult baked = bakeMap(kind, state().source()->rgba.view(), 24, 16, state().settings(kind));
        const QString file = QDir(out).filePath(QString::fromUtf8(fileStem(kind).data()) + "-map.exr");
        // The same file, provenance and all, as the encoder makes of the field.
        const std::vector<FileText> texts{{"Software", softwareText()},
                                         {kProvenanceKeyword, readFileText(file, kProvenanceKeyword).value_or("")}};
        EXPECT_EQ(readFileBytes(file), kind == MapKind::normal ? encodeExrRgb(mapBytes(kind, baked).view(), 24, 16, texts)
                                                               : encodeExrGrey(baked.field(), 24, 16, texts));
    }
}

// The export options: names from the pattern for export-all and the single
// export's suggestion, height and bump at 16 bits from the field, the packed
// ORM file last, and a refusal before anything is written when it cannot be made.
TEST_F(Export, OptionsNameTheFilesAndAddSixteenBitsAndThePackedFile) {
    const QString source = writeImage("Brick Wall.tga", tgaFile(patternPixels(20, 12), 20, 12, {}));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(source));
    waitFor(state().pickFile());
    ASSERT_EQ(state().sourceStem(), "Brick Wall");
    bake(true);

    ExportOptions options;
    options.namePattern = std::string(kEngineNamePattern);
    options.depth16 = true;
    options.baseColour = true;
    options.orm = true;
    options.metalness = 1;
    EXPECT_FALSE(state().setExportOptions(options));

    const QString out = tempPath("out");
    QDir().mkpath(out);
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(out));
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Exported 6 map(s), Brick Wall_color.png and Brick Wall_orm.png to " + out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{"Brick Wall_ao.png", "Brick Wall_bump.png", "Brick Wall_cavity.png", "Brick Wall_color.png",
                           "Brick Wall_height.png", "Brick Wall_normal.png", "Brick Wall_orm.png", "Brick Wall_roughness.png"}));
    EXPECT_EQ(straightRgbaOf(QDir(out).filePath("Brick Wall_color.png")), patternPixels(20, 12));
    const QImage height(QDir(out).filePath("Brick Wall_height.png"));
    ASSERT_EQ(height.format(), QImage::Format_Grayscale16);
    // The window keeps no field: the export bakes it again, to the same values.
    for (MapKind kind : {MapKind::height, MapKind::bump}) {
        SCOPED_TRACE(std::string(name(kind)));
        const QImage written(QDir(out).filePath(QStringLiteral("Brick Wall_%1.png").arg(QString::fromUtf8(name(kind).data()))));
        ASSERT_EQ(written.format(), QImage::Format_Grayscale16);
        std::vector<std::uint16_t> values;
        for (int y = 0; y < written.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(written.constScanLine(y));
            values.insert(values.end(), row, row + written.width());
        }
        EXPECT_EQ(values, fieldToGray16(bakeMap(kind, state().source()->rgba.view(), 20, 12, state().settings(kind)).field()));
    }
    const Pixels orm = straightRgbaOf(QDir(out).filePath("Brick Wall_orm.png"));
    EXPECT_EQ(orm[0], state().output(MapKind::ao).pixels->rgba()[0]);
    EXPECT_EQ(orm[1], state().output(MapKind::roughness).pixels->rgba()[0]);
    EXPECT_EQ(orm[2], 255);

    state().selectKind(MapKind::bump);
    dialogs->saveAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().exportMap());
    EXPECT_EQ(dialogs->saveSuggestions, QStringList{"Brick Wall_bump.png"});

    // A pattern that cannot serve is refused and changes nothing.
    options.namePattern = "{source}";
    EXPECT_EQ(state().setExportOptions(options).value_or(QString()),
              "the pattern '{source}' gives ao and height the same name, Brick Wall.png (put {map} or {suffix} in it)");
    EXPECT_EQ(state().exportOptions().namePattern, kEngineNamePattern);

    // Without roughness the packed file cannot be made: said, and nothing written.
    const QString other = writeImage("small.png", noisePng(8, 8, 4));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(other));
    waitFor(state().pickFile());
    state().selectKind(MapKind::ao);
    bake(false);
    const QString second = tempPath("second");
    QDir().mkpath(second);
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(second));
    waitFor(state().exportAll());
    EXPECT_EQ(state().status(), "Export failed: the packed ORM file needs both Ambient occlusion and Roughness baked");
    EXPECT_TRUE(QDir(second).isEmpty());
}

}  // namespace
}  // namespace corvane::test
