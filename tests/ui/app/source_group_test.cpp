// The panel's Source group in a real window: one line while its steps are
// off, its rows from the source settings table, and the stage's caption and
// split view over the prepared source.
#include "tests/ui/app/page_fixture.h"
#include "tests/support/test_images.h"
#include "tests/support/tiling_fixtures.h"

#include "ui/controls/slider.h"
#include "ui/controls/switch.h"
#include "ui/panel/settings_panel.h"
#include "ui/panel/source_group.h"
#include "ui/shell/studio_page.h"
#include "ui/stage/gl_support.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/view3d/view3d.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace corvane::test {
namespace {

// Gives the tests the group under test, a photo to work on and a wait for the preparation, which
// runs on after the switch is clicked.
class SourceGroupTest : public PageTest {
protected:
    SourceGroup& group() { return page().panel().sourceGroup(); }
    void loadPhoto() {
        const SourcePixels photo = offGridPhoto(120, 96, 190, 151, 31, 17, 5);
        // QImage only refers to these pixels, so photo has to live until the encoding below is
        // done. The row length is given as four bytes per pixel.
        const QImage image(photo.rgba.data(), photo.width, photo.height, photo.width * 4, QImage::Format_RGBA8888);
        const QString path = tempDir.filePath(QStringLiteral("photo.png"));
        writeFileBytes(path, encodeWithQt(image));
        waitFor(state().loadFile(path));
    }
    void waitPrepared(bool prepared) {
        // Both conditions are needed: the flag tells which source is in use, and not being busy
        // tells that the work behind it has ended. The events handled afterwards let the widgets
        // take up the new state.
        ASSERT_TRUE(spinUntil([&] { return state().sourcePrepared() == prepared && !state().busy(); }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST_F(SourceGroupTest, OffItIsOneButtonOnTheHeadingLineAndOpensToItsRows) {
    waitForFirstSource();
    // The button is reached through the group but does not sit inside it: it is visible while the
    // group is hidden, which a child widget could not be.
    QToolButton& button = group().button();
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.text(), QStringLiteral("Make tileable · De-light"));
    EXPECT_FALSE(group().isVisible()) << "no room taken while the steps are off";
    // Walked right before the open button, which is below it.
    QWidget* next = button.nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    EXPECT_EQ(next, &page().panel().openButton());

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(group().isVisible());
    EXPECT_TRUE(group().switchOf("makeTileable")->isVisible());
    EXPECT_FALSE(group().sliderOf("blendWidth")->isVisible()) << "the width needs the switch on";
    EXPECT_EQ(group().sliderOf("delight")->valueText(), QStringLiteral("0 %"));

    loadPhoto();
    // The photo is loaded before the switch is turned on, so the preparation runs on it and not on
    // the first example. Turning the switch on also brings up the width row with its default.
    QTest::mouseClick(group().switchOf("makeTileable"), Qt::LeftButton);
    EXPECT_TRUE(state().sourceSettings().makeTileable);
    ASSERT_TRUE(group().sliderOf("blendWidth")->isVisible());
    EXPECT_EQ(group().sliderOf("blendWidth")->labelText(), QStringLiteral("Blend width"));
    EXPECT_EQ(group().sliderOf("blendWidth")->valueText(), QStringLiteral("15 %"));
    waitPrepared(true);
    // While a step is on, the rows stay open: they say what the maps are made from.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(group().isVisible());

    state().setView(StageView::source);
    QCoreApplication::processEvents();
    const QString caption = page().stage().captionLabel().text();
    // The seam figures depend on the pixels, so only the fixed start of the caption and the arrow
    // between the two values are checked.
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Prepared source · made tileable · Seam "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral(" → "))) << caption.toStdString();
    page().stage().setSplit(true);
    EXPECT_TRUE(page().stage().captionLabel().text().startsWith(QStringLiteral("Original | Prepared source")));
    // The split is taken back because the last check expects the plain caption of a single
    // picture.
    page().stage().setSplit(false);

    // Off again: back to the one line, and the source itself.
    QTest::mouseClick(group().switchOf("makeTileable"), Qt::LeftButton);
    // Waits until the source itself is in use again. The same click on the button that left the
    // rows open above now closes them, since no step is on.
    waitPrepared(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(group().isVisible());
    EXPECT_TRUE(page().stage().captionLabel().text().startsWith(QStringLiteral("Source · ")));
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// The filter in the command below matches the "Pictures" in this class name, not the test's name,
// so renaming the class would leave the test unselected.
class SourceStepsPictures : public SourceGroupTest {
protected:
    // Used before and after the switch with the same look, a plane with the texture twice per
    // side, so that the two 3D pictures differ only in their source. It returns once the view is
    // visible and reports a complete drawing, plus a short wait.
    void show3d() {
        stage::View3DLook look;
        look.shape = stage::Shape::plane;
        look.repeat = 2;
        page().stage().setView3DLook(look);
        state().setView(StageView::view3d);
        stage::View3D* view = page().findChild<stage::StageSurface*>()->view3dPreview()->view();
        ASSERT_TRUE(spinUntil([&] { return view->isVisible() && view->lastDrawingComplete(); }));
        spin(200);
    }
    // Saves the window as it stands. The folder must already exist, as saving does not create it,
    // and the ending of the name chooses the picture format.
    void shoot(const QString& folder, const QString& name) {
        QCoreApplication::processEvents();
        spin(100);
        window.grab().save(folder + u'/' + name);
    }
};

// Pictures for a person to look at, before and after a photo is made
// tileable: Tile 3 × 3 of the source and the 3D view with the texture twice
// per side. Run by hand: CORVANE_PHOTO=photo.png CORVANE_SHOTS=folder
// corvane_ui_app_tests --gtest_also_run_disabled_tests --gtest_filter='*Pictures*'.
TEST_F(SourceStepsPictures, DISABLED_BeforeAndAfterMakingAPhotoTileable) {
    const QString photo = qEnvironmentVariable("CORVANE_PHOTO");
    const QString folder = qEnvironmentVariable("CORVANE_SHOTS");
    // Skipped, not failed, without its inputs. OpenGL is checked here too because show3d waits for
    // a finished 3D drawing.
    if (photo.isEmpty() || folder.isEmpty() || !stage::openGlViewsAvailable()) GTEST_SKIP() << "needs CORVANE_PHOTO, CORVANE_SHOTS and OpenGL";
    window.resize(1280, 800);
    waitForFirstSource();
    waitFor(state().loadFile(photo));
    bake(true);
    page().stage().setTiled(true);
    state().setView(StageView::source);
    shoot(folder, QStringLiteral("window-before-tile3x3.png"));
    show3d();
    shoot(folder, QStringLiteral("window-before-3d-repeat2.png"));

    // Tiling is turned off so that the split picture further down compares single pictures, and
    // the view goes back from 3D to the source.
    page().stage().setTiled(false);
    state().setView(StageView::source);
    // Opens the rows first, since the switch is hidden until then and could not be clicked by a
    // user.
    QTest::mouseClick(&group().button(), Qt::LeftButton);
    QTest::mouseClick(group().switchOf("makeTileable"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return state().sourcePrepared() && !state().busy(); }, 60000));
    // Work may start again once the source is prepared, such as maps made from it. The pause gives
    // it time to begin, and the second wait lets it end, so the pictures below do not show a state
    // in between.
    spin(500);
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 60000));
    page().stage().setSplit(true);
    shoot(folder, QStringLiteral("window-after-split.png"));
    page().stage().setSplit(false);
    page().stage().setTiled(true);
    shoot(folder, QStringLiteral("window-after-tile3x3.png"));
    // Tiling is still on here, so the normal map is shown in the same 3 × 3 layout as the source
    // before it.
    state().selectKind(MapKind::normal);
    state().setView(StageView::map);
    shoot(folder, QStringLiteral("window-after-normal-tile3x3.png"));
    show3d();
    shoot(folder, QStringLiteral("window-after-3d-repeat2.png"));
}

}  // namespace
}  // namespace corvane::test
