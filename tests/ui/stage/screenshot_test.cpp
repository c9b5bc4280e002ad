// Pictures of the stage area in each view after baking every map of the
// brick example, kept as test artifacts for a person to look at.

#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/lit/lit_view.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/stage_tab.h"

namespace corvane::test {
namespace {

class StageScreenshots : public StageTest {};

TEST_F(StageScreenshots, SourceMapAndLitViewsOfTheBakedBrick) {
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    boot();
    waitForStagePicture();
    bake(true);
    for (MapKind kind : kAllMapKinds) ASSERT_TRUE(spinUntil([&] { return thumb(kind).picture().isFinal(); }));

    state().setView(StageView::source);
    waitForStagePicture();
    saveArtifact(area().grab().toImage(), QStringLiteral("stage-source"));

    state().selectKind(MapKind::normal);
    waitForStagePicture();
    saveArtifact(area().grab().toImage(), QStringLiteral("stage-map-normal"));

    state().selectKind(MapKind::ao);
    waitForStagePicture();
    saveArtifact(area().grab().toImage(), QStringLiteral("stage-map-ao"));

    tap(litTab());
    ASSERT_EQ(state().view(), StageView::lit);
    stage::LitView* view = litView();
    ASSERT_TRUE(spinUntil([&] { return view->drawCount() > 0; }));
    saveArtifact(area().grab().toImage(), QStringLiteral("stage-lit"));

    state().setLightPos(QPointF(700, 420));
    ASSERT_TRUE(spinUntil([&] { return view->drawCount() > 1; }));
    saveArtifact(area().grab().toImage(), QStringLiteral("stage-lit-moved"));
}

}  // namespace
}  // namespace corvane::test
