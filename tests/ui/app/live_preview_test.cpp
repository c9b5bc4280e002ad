// A real slider dragged over a baked map: the stage follows before the
// release, and what is stored and exported afterwards is the exact map.

#include "tests/ui/app/page_fixture.h"
#include "tests/support/test_images.h"
#include "tests/studio/gap_meter.h"

#include "pipeline/map_pipeline.h"
#include "ui/controls/slider.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/menu_bar.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <iostream>

namespace corvane::test {
namespace {

// Sends mouse events to real sliders over a map that is already baked, and compares the stage, the
// caption, the worker's job count and the stored pixels during the drag with those after the
// release. The first fixture bakes a normal map and keeps the stage's picture in `before`, the
// reference for whether anything on the stage has moved. A second one repeats the drag on a 4096 ×
// 4096 source while a GapMeter watches the interface thread, and a third covers the menu switch
// that turns previews off and the setting that remembers it.
class DragPreview : public PageTest {
protected:
    void SetUp() override {
        waitForFirstSource();
        state().selectKind(MapKind::normal);
        bake(false);
        // The reference picture must be the final one. Grabbed earlier, it could differ from later
        // grabs merely because the stage finished drawing, and the tests would take that for an
        // effect of the drag.
        spinUntil([&] { return page().stage().surface().picture().isFinal(); });
        before = stagePixels();
    }

    QImage stagePixels() { return page().stage().surface().grab().toImage(); }
    QString caption() { return page().stage().captionLabel().text(); }
    Slider& slope() { return page().panel().slider(SliderId::slopeStrength); }
    // Maps 0..1 along the track to a widget position at half its height: with a track from x = 10
    // and 200 wide, 0.1 gives x = 30.
    QPoint onTrack(double fraction) {
        const QRectF track = slope().trackRect();
        return QPoint(int(track.left() + fraction * track.width()), int(track.center().y()));
    }
    /// Presses the slope slider and moves it in many quick steps, without letting go.
    void dragWithoutRelease() {
        QTest::mousePress(&slope(), Qt::LeftButton, {}, onTrack(0.1));
        // The last step lands on 0.1 + 30 × 0.02 = 0.7, exactly where release() lets go, so the
        // release itself brings no new value. Every fifth step spins longer, giving previews a
        // chance to appear in the middle of the drag.
        for (int step = 1; step <= 30; ++step) {
            QTest::mouseMove(&slope(), onTrack(0.1 + step * 0.02));
            spin(step % 5 == 0 ? 16 : 1);
        }
    }
    void release() { QTest::mouseRelease(&slope(), Qt::LeftButton, {}, onTrack(0.7)); }

    QImage before;
};

TEST_F(DragPreview, TheStageAndThumbnailFollowTheDragAndTheExactMapFollowsTheRelease) {
    // Taken before the first press, so that a stored bake started by any step of the drag would
    // show as a higher count.
    const std::size_t jobs = worker->jobs.size();
    dragWithoutRelease();
    const auto previewOfLastStep = [&] {
        const auto& shown = state().previews().shown();
        // A preview of an earlier step may be on show first, or none at all; only one whose
        // settings equal the current ones belongs to the last step.
        return shown && shown->settings == state().settings(MapKind::normal);
    };
    ASSERT_TRUE(spinUntil(previewOfLastStep));
    // Waited for separately, since the state can hold the new preview before the stage has painted
    // it.
    ASSERT_TRUE(spinUntil([&] { return stagePixels() != before; }));
    EXPECT_TRUE(caption().endsWith(" · Preview")) << caption().toStdString();
    // Equal cache keys mean both sides share one QImage's data, which is stricter than two
    // pictures that look alike.
    EXPECT_EQ(page().stage().strip().thumb(MapKind::normal)->image().cacheKey(), state().shownMap(MapKind::normal).image->image.cacheKey());
    EXPECT_EQ(worker->jobs.size(), jobs) << "a step starts no stored bake";
    saveScreenshot("drag-preview-mid.png");
    // The smallest window the page allows still shows the whole caption.
    const QSize size = window.size();
    window.resize(1024, 680);
    spin(200);
    saveScreenshot("drag-preview-mid-1024x680.png");
    window.resize(size);

    release();
    // The release must start exactly one bake. The count is tested together with busy() because
    // the job is recorded when it starts, well before its result is stored.
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == jobs + 1 && !state().busy(); }));
    ASSERT_TRUE(spinUntil([&] { return !state().shownMap(MapKind::normal).preview; }));
    EXPECT_FALSE(caption().contains("Preview")) << caption().toStdString();
    const DisplayImage& source = *state().source();
    // An independent reference: the same source and settings baked directly, with no window,
    // worker or preview in between. Both the stored map and the exported file have to match it
    // byte for byte.
    const BakeResult plain = bakeMap(MapKind::normal, source.rgba.view(), source.width(), source.height(), state().settings(MapKind::normal));
    EXPECT_EQ(state().output(MapKind::normal).pixels->rgba(), plain.rgba());
    const QString path = tempDir.filePath("normal.png");
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().exportMap());
    EXPECT_EQ(straightRgbaOf(path), plain.rgba().toVector());
}

TEST_F(DragPreview, SwitchedOffNothingChangesBeforeTheRelease) {
    state().setLivePreview(false);
    dragWithoutRelease();
    // Nothing can be waited for when nothing should happen, so this simply leaves time in which an
    // unwanted preview would have reached the stage.
    spin(300);
    EXPECT_EQ(stagePixels(), before);
    EXPECT_FALSE(caption().contains("Preview"));
    release();
    ASSERT_TRUE(spinUntil([&] { return stagePixels() != before && !state().busy(); }));
}

// Built on PageTest directly, because the other fixture's bake and reference picture of the small
// example would serve no purpose here.
class LargeDrag : public PageTest {};

// Previews of a large source are baked, reduced and freed off the interface
// thread: a drag keeps its own work per frame small while the stage follows.
TEST_F(LargeDrag, TheInterfaceThreadStaysFreeWhileALargeMapFollows) {
    waitForFirstSource();
    const QString path = tempDir.filePath("large.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noisePng(4096, 4096, 3));
    }
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile(), 60000);
    state().selectKind(MapKind::cavity);
    bake(false);
    spin(300);
    Slider& contrast = page().panel().slider(SliderId::contrast);
    const QRectF track = contrast.trackRect();
    const auto at = [&](double f) { return QPoint(int(track.left() + f * track.width()), int(track.center().y())); };
    // Started only after the load and the bake, so that their work does not count towards the
    // drag's bound.
    GapMeter meter;
    QTest::mousePress(&contrast, Qt::LeftButton, {}, at(0.2));
    for (int step = 0; step < 120; ++step) {
        // Sweeps from 0.2 up to 0.79 twice: step 59 is at 0.79 and step 60 jumps back to 0.2. The
        // changing value keeps asking for new previews throughout.
        QTest::mouseMove(&contrast, at(0.2 + (step % 60) * 0.01));
        spin(8);
    }
    ASSERT_TRUE(spinUntil([&] { return state().shownMap(MapKind::cavity).preview; }));
    EXPECT_EQ(state().shownMap(MapKind::cavity).size, QSize(4096, 4096));
    QTest::mouseRelease(&contrast, Qt::LeftButton, {}, at(0.5));
    ASSERT_TRUE(spinUntil([&] { return !state().shownMap(MapKind::cavity).preview && !state().busy(); }, 60000));
    std::cout << "dragging over 4096²: most work on the interface thread between two ticks " << meter.busiestMs() << " ms\n";
    // The same bound as the large-source test: the thread's own processor
    // time, so busy cores elsewhere do not fail it.
    EXPECT_LT(meter.busiestMs(), 150.0);
}

class LivePreviewSwitch : public PageTest {
protected:
    QAction* liveSwitch(QMainWindow& in) {
        for (QAction* menu : in.menuBar()->actions()) {
            // The submenu check comes before its use further down, since a top-level action need
            // not have one. The mnemonic is removed from a copy, leaving the menu's label as it
            // is.
            if (!menu->menu() || menu->text().remove(u'&') != "View") continue;
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == "Live preview while dragging") return entry;
            }
        }
        return nullptr;
    }
};

TEST_F(LivePreviewSwitch, OnByDefaultAndRememberedBetweenRuns) {
    QSettings settings(tempDir.filePath("settings.ini"), QSettings::IniFormat);
    buildMenuBar(window, page(), nullptr, &settings);
    QAction* live = liveSwitch(window);
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->isCheckable());
    EXPECT_TRUE(live->isChecked());
    EXPECT_TRUE(state().livePreview());
    live->trigger();
    EXPECT_FALSE(state().livePreview());

    // The next run's menu starts from what was chosen.
    QSettings again(tempDir.filePath("settings.ini"), QSettings::IniFormat);
    QMainWindow next;
    buildMenuBar(next, page(), nullptr, &again);
    ASSERT_NE(liveSwitch(next), nullptr);
    EXPECT_FALSE(liveSwitch(next)->isChecked());
    // Both menu bars act on the same page, where the trigger already turned previews off; this
    // shows that building the second did not put the default back.
    EXPECT_FALSE(state().livePreview());
}

}  // namespace
}  // namespace corvane::test
