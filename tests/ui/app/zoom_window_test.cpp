// The whole window zoomed, panned and tiled, as a user works it with the
// wheel, drags and the menu's shortcuts: pictures kept as test artefacts, and
// the interface thread's own work while zooming a 4096² source and its map.

#include "tests/support/test_images.h"
#include "tests/studio/gap_meter.h"
#include "tests/ui/app/page_fixture.h"

#include "ui/shell/page_actions.h"
#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/lit/lit_view.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>

#include <iostream>

namespace corvane::test {
namespace {

class ZoomWindow : public PageTest {
protected:
    stage::StageSurface& surface() { return page().stage().surface(); }

    void wheel(QPointF at, int notches) {
        QWheelEvent event(at, surface().mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&surface(), &event);
    }

    void mouse(QEvent::Type type, QPointF at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, surface().mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&surface(), &event);
    }

    void waitForPicture() {
        ASSERT_TRUE(spinUntil([&] { return surface().picture().isFinal() || surface().zoomPercent().value_or(0) >= 100; }));
        spin(100);
    }
};

TEST_F(ZoomWindow, ScreenshotsFittedAtEightHundredPercentAndTiledInTheLitPreview) {
    waitForFirstSource();
    state().selectKind(MapKind::normal);
    bake(false);
    waitForPicture();
    const QString fitted = saveScreenshot("window-zoom-fitted.png");

    const QPointF middle = QRectF(surface().rect()).center();
    wheel(middle, 40);
    ASSERT_EQ(surface().zoomPercent(), 800);
    waitForPicture();
    const QString close = saveScreenshot("window-zoom-800.png");

    page().actions().tile->trigger();
    ASSERT_TRUE(page().stage().isTiled());
    page().actions().fit->trigger();
    page().actions().showSource->trigger();
    waitForPicture();
    const QString tiled = saveScreenshot("window-tiled-source.png");

    state().selectKind(MapKind::bump);
    bake(false);
    page().actions().litPreview->trigger();
    ASSERT_EQ(state().view(), StageView::lit);
    if (stage::LitView* view = surface().litPreview()->shadedView()) {
        ASSERT_TRUE(spinUntil([&] { return view->drawCount() > 0 && view->inputs().copies == 3; }));
        spin(300);
    }
    const QString lit = saveScreenshot("window-tiled-lit.png");
    for (const QString& path : {fitted, close, tiled, lit}) {
        std::cout << "screenshot: " << path.toStdString() << "\n";
        EXPECT_FALSE(QImage(path).isNull());
    }
}

// Wheel-zooming and dragging over a 4096² source and its normal map. The
// figure to read is the most work the interface thread itself did between
// two ticks of the meter; it stays far below a frame.
TEST_F(ZoomWindow, ZoomingAndPanningALargeSourceKeepsTheEventLoopRunning) {
    waitForFirstSource();
    const QString path = tempDir.filePath("large.png");
    writeFileBytes(path, noisePng(4096, 4096, 23));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile(), 60000);
    ASSERT_EQ(state().sourceInfo(), "4096 × 4096 px");
    state().selectKind(MapKind::normal);
    bake(false);
    state().setView(StageView::source);
    spin(500);

    GapMeter meter;
    const QRectF stage(surface().rect());
    const auto work = [&] {
        for (int notch = 0; notch < 40; ++notch) {
            wheel(stage.center() + QPointF(notch % 7 * 20 - 60, notch % 5 * 15 - 30), notch < 30 ? 1 : -1);
            spin(16);
        }
        mouse(QEvent::MouseButtonPress, stage.center());
        for (int step = 1; step <= 40; ++step) {
            mouse(QEvent::MouseMove, stage.center() + QPointF(step * 9, step * 5));
            spin(16);
        }
        mouse(QEvent::MouseButtonRelease, stage.center() + QPointF(360, 200));
        spin(300);
    };
    work();  // the source
    state().setView(StageView::map);
    spin(300);
    work();  // its normal map, at the zoom the source left
    page().actions().tile->trigger();
    work();
    std::cout << "zoom and pan at 4096²: longest interface-thread gap " << meter.longestMs()
              << " ms; most work done on it between two ticks: " << meter.busiestMs() << " ms\n";
    RecordProperty("zoom_pan_longest_gap_ms", std::to_string(meter.longestMs()));
    RecordProperty("zoom_pan_busiest_ms", std::to_string(meter.busiestMs()));
    // Catches pixel work of the whole image on the interface thread (a full
    // smooth scale of 4096² takes hundreds of milliseconds); it is processor
    // time, so a busy machine does not fail it.
    EXPECT_LT(meter.busiestMs(), 100.0);
}

}  // namespace
}  // namespace corvane::test
