// A value dragged in the window reaches corvane-bake byte for byte, through
// the copied command line and through a saved settings file.

#include "tests/ui/app/page_fixture.h"
#include "tests/support/hill.h"
#include "tests/support/test_images.h"

#include "pipeline/map_pipeline.h"
#include "ui/controls/slider.h"
#include "ui/panel/settings_panel.h"
#include "ui/panel/source_group.h"
#include "ui/shell/menu_bar.h"
#include "ui/shell/page_actions.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace corvane::test {
namespace {

class RecipeRoute : public PageTest {
protected:
    void SetUp() override {
        buildMenuBar(window, page());
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        waitForFirstSource();
    }

    QString path(const QString& name) const { return tempDir.filePath(name); }

    /// Runs a command line in the temporary folder, corvane-bake being the one just built.
    void runInShell(QString line) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("corvane-bake ")));
        line.replace(0, 12, QStringLiteral("'" CORVANE_BAKE_PATH "'"));
        QProcess shell;
        shell.setWorkingDirectory(tempDir.path());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        ASSERT_TRUE(shell.waitForFinished(60000));
        ASSERT_EQ(shell.exitCode(), 0) << line.toStdString() << "\n" << shell.readAllStandardError().toStdString();
    }

    /// Bakes every kind, exports them all into "window" and copies the command line, which it returns.
    QString exportAllAndCopyTheCommandLine() {
        bake(true);
        dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(path(QStringLiteral("window"))));
        QDir(tempDir.path()).mkdir(QStringLiteral("window"));
        waitFor(state().exportAll());
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+Shift+C")));
        return QGuiApplication::clipboard()->text();
    }

    /// The two folders hold the same files with the same bytes.
    void expectSameFiles(const QString& expected, const QString& actual, qsizetype count) {
        const QStringList files = QDir(path(expected)).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), count);
        EXPECT_EQ(QDir(path(actual)).entryList(QDir::Files, QDir::Name), files);
        for (const QString& file : files) {
            EXPECT_EQ(readFileBytes(path(actual + u'/' + file)), readFileBytes(path(expected + u'/' + file))) << file.toStdString();
        }
    }
};

TEST_F(RecipeRoute, ADraggedValueBakesTheSameBytesInCorvaneBake) {
    const QString input = path(QStringLiteral("wall.png"));
    writeFileBytes(input, noisePng(40, 28, 5));
    waitFor(state().loadFile(input));
    ASSERT_EQ(state().sourcePath(), input);

    // A real drag on the AO search radius, ending between whole pixels.
    Slider& slider = page().panel().slider(SliderId::searchRadius);
    const QRectF track = slider.trackRect();
    QTest::mousePress(&slider, Qt::LeftButton, {}, slider.thumbCentre().toPoint());
    QTest::mouseMove(&slider, QPointF(track.left() + track.width() * 0.613, track.center().y()).toPoint());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPointF(track.left() + track.width() * 0.613, track.center().y()).toPoint());
    const double radius = state().settings(MapKind::ao).searchRadius;
    ASSERT_NE(radius, std::round(radius)) << "the drag must end on an unrounded value";
    ExportOptions options;
    options.namePattern = "{source}_{suffix}";
    options.depth16 = true;
    options.baseColour = true;
    options.orm = true;
    options.metalness = 0.25;
    options.compression = "fast";
    ASSERT_FALSE(state().setExportOptions(options));
    const QString line = exportAllAndCopyTheCommandLine();
    const QRegularExpressionMatch set = QRegularExpression(QStringLiteral("--set ao\\.searchRadius=(\\S+)")).match(line);
    ASSERT_TRUE(set.hasMatch()) << line.toStdString();
    EXPECT_EQ(set.captured(1).toDouble(), radius) << "the exact value, not the one shown";
    EXPECT_EQ(state().status(), QStringLiteral("Command line copied."));
    ASSERT_NO_FATAL_FAILURE(runInShell(line + QStringLiteral(" -q -o copied")));
    expectSameFiles(QStringLiteral("window"), QStringLiteral("copied"), 8);

    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path(QStringLiteral("tuned.corvane.json"))));
    page().actions().saveSettings->trigger();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path(QStringLiteral("tuned.corvane.json"))); }));
    ASSERT_NO_FATAL_FAILURE(runInShell(QStringLiteral("corvane-bake -q --settings tuned.corvane.json -o recipe wall.png")));
    expectSameFiles(QStringLiteral("window"), QStringLiteral("recipe"), 8);
}

// A normal map opened in the window is offered as one, never switched to by
// itself; read as one, its maps reach corvane-bake byte for byte through the
// copied command line.
TEST_F(RecipeRoute, ANormalMapTakenUpFromTheOfferBakesTheSameBytesInCorvaneBake) {
    const int size = 40;
    const BakeResult hill = bakeMap(MapKind::normal, fixtures::hillImage(size), size, size, MapSettings::defaults(MapKind::normal));
    const QString input = path(QStringLiteral("rock_normal.png"));
    writeFileBytes(input, encodeWithQt(QImage(hill.rgba().data(), size, size, size * 4, QImage::Format_RGBA8888)));
    waitFor(state().loadFile(input));
    SettingsPanel& panel = page().panel();
    EXPECT_EQ(state().sourceKind(), SourceKind::image);
    ASSERT_TRUE(panel.normalMapOffer().isVisible());
    EXPECT_EQ(panel.normalMapOffer().text(), QStringLiteral("This looks like a normal map — read it as one"));

    QTest::mouseClick(&panel.normalMapOffer(), Qt::LeftButton);
    EXPECT_EQ(state().sourceKind(), SourceKind::normalGl);
    EXPECT_FALSE(panel.normalMapOffer().isVisible());
    EXPECT_EQ(panel.sourceGroup().kindBox().currentText(), QStringLiteral("Normal map, OpenGL (Y+)"));
    const QString line = exportAllAndCopyTheCommandLine();
    EXPECT_TRUE(line.contains(QStringLiteral("--source-kind=normal-gl"))) << line.toStdString();
    ASSERT_NO_FATAL_FAILURE(runInShell(line + QStringLiteral(" -q -o copied")));
    expectSameFiles(QStringLiteral("window"), QStringLiteral("copied"), 6);

    // Read as a picture again from the list, the offer is back.
    panel.sourceGroup().kindBox().setCurrentIndex(0);
    emit panel.sourceGroup().kindBox().activated(0);
    EXPECT_EQ(state().sourceKind(), SourceKind::image);
    EXPECT_TRUE(panel.normalMapOffer().isVisible());
}

}  // namespace
}  // namespace corvane::test
