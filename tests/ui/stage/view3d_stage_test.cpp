// The 3D view in the stage area, on the real page state: its tab, its
// caption naming the maps still missing, the maps it is handed, and what a
// new bake sends to the GPU.

#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/stage_tab.h"
#include "ui/stage/view3d/view3d.h"
#include "ui/stage/view3d/view3d_bar.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <functional>

namespace corvane::test {
namespace {

class View3DStage : public StageTest {
protected:
    QString caption() { return area().findChild<QLabel*>()->text(); }
    stage::View3D* view() { return surface().view3dPreview()->view(); }
};

TEST_F(View3DStage, TabTogglesBetweenTheViewAndTheMap) {
    boot();
    stage::StageTab& tab = *strip().view3dTab();
    EXPECT_EQ(tab.labelText(), "3D");
    tap(tab);
    EXPECT_EQ(state().view(), StageView::view3d);
    EXPECT_TRUE(tab.isSelected());
    EXPECT_FALSE(litTab().isSelected());
    tap(litTab());
    EXPECT_EQ(state().view(), StageView::lit);
    EXPECT_FALSE(tab.isSelected());
    tap(tab);
    tap(tab);
    EXPECT_EQ(state().view(), StageView::map);
}

// The caption names what is missing for the full material, and the maps the
// look asks for beyond the three; it loses the sentence once they are baked.
TEST_F(View3DStage, CaptionNamesTheMissingMaps) {
    boot();
    state().setView(StageView::view3d);
    const QString lead = QStringLiteral("3D · drag to turn, Shift+drag to move the light, wheel to zoom");
    EXPECT_EQ(caption(), lead + " · Bake normal, roughness and AO for the full material");
    state().selectKind(MapKind::roughness);
    bake(false);
    EXPECT_EQ(state().view(), StageView::view3d);
    EXPECT_EQ(caption(), lead + " · Bake normal and AO for the full material");
    stage::View3DLook look;
    look.displace = true;
    look.cavity = true;
    area().setView3DLook(look);
    EXPECT_EQ(caption(), lead + " · Bake normal, AO, height and cavity for the full material");
    bake(true);
    EXPECT_EQ(state().view(), StageView::view3d) << "the view stays open while all maps are baked";
    EXPECT_EQ(caption(), lead);
}

// The view gets the state's maps as they are, and its normal map's convention
// from the settings it was baked with. A re-bake of one map sends that map
// alone to the GPU; the others stay as they were.
TEST_F(View3DStage, ARebakeUploadsOnlyTheNewMap) {
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    boot();
    bake(true);
    state().setView(StageView::view3d);
    stage::View3D* shown = view();
    ASSERT_NE(shown, nullptr);
    const stage::View3DInputs& inputs = shown->inputs();
    EXPECT_EQ(inputs.normal.cacheKey(), mapImage(MapKind::normal).cacheKey());
    EXPECT_EQ(inputs.roughness.cacheKey(), mapImage(MapKind::roughness).cacheKey());
    EXPECT_EQ(inputs.occlusion.cacheKey(), mapImage(MapKind::ao).cacheKey());
    EXPECT_FALSE(inputs.directXGreen);
    ASSERT_TRUE(spinUntil([&] { return shown->lastDrawingComplete(); }));
    const int uploads = shown->textures().uploadCount();

    state().selectKind(MapKind::normal);
    state().setTruth(&MapSettings::directXGreen, true);
    bake(false);
    state().setView(StageView::view3d);
    EXPECT_TRUE(shown->inputs().directXGreen);
    ASSERT_TRUE(spinUntil([&] { return shown->textures().textureId(mapImage(MapKind::normal)) != 0 && shown->lastDrawingComplete(); }));
    EXPECT_EQ(shown->textures().uploadCount(), uploads + 1);
}

// Each control of the bar, worked as a user works it, reaches the view and
// changes its picture.
TEST_F(View3DStage, EveryControlOfTheBarChangesThePicture) {
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    boot();
    bake(true);
    state().setView(StageView::view3d);
    stage::View3D* shown = view();
    stage::View3DBar& bar = *surface().view3dPreview()->bar();
    const auto picture = [&] {
        const int drawn = shown->drawCount();
        shown->update();
        EXPECT_TRUE(spinUntil([&] { return shown->drawCount() > drawn && shown->lastDrawingComplete(); }));
        return shown->grabFramebuffer();
    };
    struct Row {
        const char* what;
        std::function<void()> work;
        std::function<bool(const stage::View3DLook&)> holds;
    };
    const Row rows[] = {
        {"cube", [&] { bar.shapeChooser()->setCurrentIndex(2); }, [](const auto& look) { return look.shape == stage::Shape::cube; }},
        {"repeat 4 ×", [&] { bar.repeatChooser()->setCurrentIndex(2); }, [](const auto& look) { return look.repeat == 4; }},
        {"displacement", [&] { bar.displaceSwitch()->click(); }, [](const auto& look) { return look.displace; }},
        {"strength", [&] { bar.strengthSlider()->setValue(100); }, [](const auto& look) { return look.displacement == 1.0; }},
        {"cavity", [&] { bar.cavitySwitch()->click(); }, [](const auto& look) { return look.cavity; }},
        {"metalness", [&] { bar.metalnessSlider()->setValue(100); }, [](const auto& look) { return look.metalness == 1.0; }},
    };
    QImage before = picture();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.work();
        EXPECT_TRUE(row.holds(shown->inputs().look));
        EXPECT_TRUE(row.holds(area().view3dLook()));
        const QImage after = picture();
        EXPECT_NE(after, before);
        before = after;
    }
}

}  // namespace
}  // namespace corvane::test
