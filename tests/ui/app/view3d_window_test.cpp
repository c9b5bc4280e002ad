// The 3D view in the whole window: saving its picture, its bar in reach at
// the window's smallest size, and pictures of the examples on each shape.

#include "tests/support/test_images.h"
#include "tests/ui/app/page_fixture.h"

#include "studio/example_assets.h"
#include "ui/controls/slider.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/page_actions.h"
#include "ui/shell/studio_page.h"
#include "ui/stage/gl_support.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/view3d/view3d.h"
#include "ui/stage/view3d/view3d_bar.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QFileInfo>
#include <QSlider>
#include <QTest>

#include <iostream>

namespace corvane::test {
namespace {

class View3DWindow : public PageTest {
protected:
    void SetUp() override {
        if (!stage::openGlViewsAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    }

    stage::View3DPreview& preview() { return *page().findChild<stage::StageSurface*>()->view3dPreview(); }

    /// Opens the 3D view and waits for a drawing with every map in.
    void showView() {
        state().setView(StageView::view3d);
        stage::View3D* view = preview().view();
        ASSERT_TRUE(spinUntil([&] { return view->isVisible() && view->lastDrawingComplete(); }));
    }
};

// The map beside the material: the selected map framed in the stage's left
// half, the 3D view in its right half; the source-beside-map split goes off.
TEST_F(View3DWindow, MapBeside3DShowsTheMapLeftAndTheMaterialRight) {
    waitForFirstSource();
    bake(true);
    state().selectKind(MapKind::normal);
    QAction* split = page().actions().splitView;
    QAction* beside = page().actions().mapBeside3D;
    EXPECT_EQ(beside->text(), QStringLiteral("Split view · Map | 3D"));
    EXPECT_EQ(beside->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_V));
    split->setChecked(true);
    beside->setChecked(true);
    EXPECT_FALSE(split->isChecked());
    stage::StageSurface& surface = *page().findChild<stage::StageSurface*>();
    stage::View3D* view = preview().view();
    ASSERT_TRUE(spinUntil([&] { return view->isVisible() && view->lastDrawingComplete(); }));
    EXPECT_GE(preview().geometry().left(), surface.width() / 2);
    EXPECT_LE(preview().geometry().right(), surface.width());
    EXPECT_GT(surface.imageRect().width(), 100);
    EXPECT_LE(surface.imageRect().right(), surface.width() / 2);
    const QString caption = page().findChild<StageArea*>()->captionLabel().text();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Normal map | 3D"))) << caption.toStdString();
    saveScreenshot(QStringLiteral("map-beside-3d.png"));
    // The source beside the map again: the 3D view goes, the image has the whole stage.
    split->setChecked(true);
    EXPECT_FALSE(beside->isChecked());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_GT(surface.imageRect().right(), surface.width() / 2);
}

TEST_F(View3DWindow, SavesThePictureAtTheViewsSize) {
    waitForFirstSource();
    bake(true);
    showView();
    const QString path = tempDir.filePath(QStringLiteral("look.png"));
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    emit preview().view()->saveRequested();
    ASSERT_TRUE(spinUntil([&] { return state().status() == QStringLiteral("Saved 3D view to ") + path; })) << state().status().toStdString();
    EXPECT_EQ(dialogs->saveTitles, QStringList{"Save 3D view as PNG"});
    EXPECT_EQ(dialogs->saveSuggestions, QStringList{"example-brick-colour-3d.png"});
    const PngHeader header = readPngHeader(readFileBytes(path));
    EXPECT_EQ(static_cast<int>(header.width), preview().view()->width());
    EXPECT_EQ(static_cast<int>(header.height), preview().view()->height());
}

// A slider dragged on the normal map: the 3D view follows the live preview
// before the release, and between steps it keeps showing the step before
// rather than falling back to the flat stand-in.
TEST_F(View3DWindow, FollowsTheLivePreviewWithoutFlashingTheStandIn) {
    waitForFirstSource();
    bake(true);
    state().selectKind(MapKind::normal);
    showView();
    stage::View3D* view = preview().view();
    const QImage before = view->grabFramebuffer();
    int standInFrames = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&] {
        if (view->boundImage(stage::MaterialMap::normal).cacheKey() == stage::standIn(stage::MaterialMap::normal).cacheKey()) ++standInFrames;
    });
    Slider& slope = page().panel().slider(SliderId::slopeStrength);
    const QRectF track = slope.trackRect();
    const auto onTrack = [&](double fraction) { return QPoint(int(track.left() + fraction * track.width()), int(track.center().y())); };
    QTest::mousePress(&slope, Qt::LeftButton, {}, onTrack(0.1));
    for (int step = 1; step <= 30; ++step) {
        QTest::mouseMove(&slope, onTrack(0.1 + step * 0.02));
        spin(step % 5 == 0 ? 16 : 1);
    }
    ASSERT_TRUE(spinUntil([&] {
        const auto shown = state().shownMap(MapKind::normal);
        return shown.preview && view->inputs().normal.cacheKey() == shown.image->image.cacheKey() && view->lastDrawingComplete();
    }));
    EXPECT_NE(view->grabFramebuffer(), before);
    QTest::mouseRelease(&slope, Qt::LeftButton, {}, onTrack(0.7));
    ASSERT_TRUE(spinUntil([&] { return !state().shownMap(MapKind::normal).preview && !state().busy(); }));
    ASSERT_TRUE(spinUntil([&] { return view->inputs().normal.cacheKey() == state().output(MapKind::normal).image->image.cacheKey() && view->lastDrawingComplete(); }));
    EXPECT_EQ(standInFrames, 0);
}

// At the window's smallest size the whole bar shows inside the stage, and
// the panel's Generate and Export stay where they were.
TEST_F(View3DWindow, BarInReachAtTheSmallestWindow) {
    waitForFirstSource();
    window.resize(1024, 680);
    showView();
    stage::View3DBar& bar = *preview().bar();
    for (QWidget* control : std::initializer_list<QWidget*>{bar.shapeChooser(), bar.repeatChooser(), bar.displaceSwitch(),
                                                            bar.strengthSlider(), bar.cavitySwitch(), bar.metalnessSlider()}) {
        const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(preview().geometry().translated(preview().mapTo(&window, QPoint(0, 0)) - preview().pos()).contains(inWindow))
            << control->accessibleName().toStdString();
    }
    // Above the picture, never over the shape.
    EXPECT_LE(bar.geometry().bottom(), preview().view()->geometry().top());
    saveScreenshot(QStringLiteral("window-3d-1024x680.png"));
}

// Pictures of the window with each example's maps on each shape, to look at.
// Heavy (every example baked): run by hand with --gtest_also_run_disabled_tests.
TEST_F(View3DWindow, DISABLED_ExamplesOnEveryShape) {
    waitForFirstSource();
    for (const ExampleAsset& example : exampleAssets()) {
        waitFor(state().loadAsset(QString::fromLatin1(example.path), example.displayName()));
        bake(true);
        for (stage::Shape shape : stage::kAllShapes) {
            stage::View3DLook look;
            look.shape = shape;
            look.displace = shape != stage::Shape::cube;
            page().findChild<StageArea*>()->setView3DLook(look);
            showView();
            spin(100);
            const QString name = QStringLiteral("window-3d-%1-%2.png").arg(QFileInfo(QString::fromLatin1(example.path)).baseName(),
                                                                             QString::fromUtf8(stage::shapeLabel(shape).data()).toLower());
            std::cout << "screenshot: " << saveScreenshot(name).toStdString() << "\n";
        }
    }
}

}  // namespace
}  // namespace corvane::test
