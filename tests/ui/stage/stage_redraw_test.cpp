// Rebuilding the page costs the stage nothing unless what it shows changed:
// no repaint, no new checkerboard, no new scaling of an image.

#include "tests/studio/gap_meter.h"
#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_surface.h"

#include <QBuffer>
#include <QEvent>
#include <QPainter>

namespace corvane::test {
namespace {

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

class StageRedraw : public StageTest {
protected:
    /// Lets pending paints happen.
    void settle() {
        spin(60);
    }
};

TEST_F(StageRedraw, UnrelatedRebuildsRepaintNothing) {
    boot();
    state().selectKind(MapKind::bump);
    bake(false);
    ASSERT_EQ(state().view(), StageView::map);
    waitForStagePicture();
    ASSERT_TRUE(spinUntil([&] { return thumb(MapKind::bump).picture().isFinal(); }));
    settle();

    PaintCounter stagePaints(&surface());
    PaintCounter thumbPaints(&thumb(MapKind::bump));
    const int checkers = surface().checker().drawCount();
    const qint64 picture = surface().picture().picture().cacheKey();
    const qint64 thumbPicture = thumb(MapKind::bump).picture().picture().cacheKey();

    // A slider, a reset and a status change each rebuild the page.
    const int before = rebuilds;
    state().setNumber(&MapSettings::contrast, 1.5);
    state().resetKind();
    area().rebuild();
    settle();
    ASSERT_GE(rebuilds - before, 2);

    EXPECT_EQ(stagePaints.count, 0);
    EXPECT_EQ(thumbPaints.count, 0);
    EXPECT_EQ(surface().checker().drawCount(), checkers);
    EXPECT_EQ(surface().picture().picture().cacheKey(), picture);
    EXPECT_EQ(thumb(MapKind::bump).picture().picture().cacheKey(), thumbPicture);

    // Selecting another kind repaints the two tiles whose look changes, and the stage.
    PaintCounter aoPaints(&thumb(MapKind::ao));
    state().selectKind(MapKind::ao);
    settle();
    EXPECT_GE(aoPaints.count, 1);
    EXPECT_GE(thumbPaints.count, 1);
    EXPECT_GE(stagePaints.count, 1);
    EXPECT_EQ(surface().checker().drawCount(), checkers);
}

TEST_F(StageRedraw, CheckerboardIsDrawnOncePerSize) {
    boot();
    settle();
    const int checkers = surface().checker().drawCount();
    area().resize(area().width() + 40, area().height());
    settle();
    EXPECT_EQ(surface().checker().drawCount(), checkers + 1);
    state().setView(StageView::map);
    state().setView(StageView::source);
    settle();
    EXPECT_EQ(surface().checker().drawCount(), checkers + 1);
}

// A 4096 × 4096 source: the interface thread only ever does a quick
// nearest-pixel pass; the smooth one comes from the background, once.
TEST_F(StageRedraw, LargeSourceStaysSmooth) {
    QImage big(4096, 4096, QImage::Format_RGBA8888);
    big.fill(QColor(90, 120, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(QStringLiteral("big.png"), png)));

    // The interface thread's own work around the area's rebuild, measured
    // from before it to after it; waiting for a busy machine's cores is not
    // the interface's doing, so it is not counted.
    qint64 startNs = 0;
    qint64 adoptingNs = -1;
    bool finalAtOnce = false;
    QObject::connect(&state(), &StudioPageState::changed, [&] { startNs = threadCpuNs(); });
    area();
    QObject::connect(&state(), &StudioPageState::changed, [&] {
        if (adoptingNs < 0 && state().source()) {
            adoptingNs = threadCpuNs() - startNs;
            finalAtOnce = surface().picture().isFinal();
        }
    });
    waitFor(state().pickFile());
    ASSERT_EQ(state().source()->image.width(), 4096);
    EXPECT_FALSE(finalAtOnce) << "the smooth pass ran on the interface thread";
    EXPECT_LT(adoptingNs, 25'000'000) << "showing the new source took " << adoptingNs / 1000 << " µs";

    startNs = threadCpuNs();
    area().rebuild();
    const qint64 againNs = threadCpuNs() - startNs;
    EXPECT_LT(againNs, 2'000'000) << "a rebuild with the same source took " << againNs / 1000 << " µs";

    waitForStagePicture();
    EXPECT_EQ(surface().picture().picture().size(), surface().imageRect().size().toSize());
}

}  // namespace
}  // namespace corvane::test
