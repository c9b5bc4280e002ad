// The whole window stays responsive with a large source: loading, baking and
// switching views never keep the event loop from running for long.

#include "tests/support/test_images.h"
#include "tests/studio/gap_meter.h"
#include "tests/ui/app/page_fixture.h"

#include <QFile>

#include <iostream>

namespace corvane::test {
namespace {

class LargeSource : public PageTest {};

TEST_F(LargeSource, TheWindowKeepsRunningItsEventLoop) {
    waitForFirstSource();
    const QString path = tempDir.filePath("large.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noisePng(4096, 4096, 11));
    }
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    GapMeter meter;
    waitFor(state().pickFile(), 60000);
    ASSERT_EQ(state().sourceInfo(), "4096 × 4096 px");
    spin(500);  // the stage prepares its picture
    const double loadGap = meter.longestMs();
    bake(true);
    const double bakeGap = meter.longestMs();
    for (MapKind kind : kAllMapKinds) {
        state().selectKind(kind);
        spin(50);
    }
    const double mapsGap = meter.longestMs();
    state().setView(StageView::lit);
    spin(500);
    state().setLightPos(QPointF(100, 100));
    spin(100);
    std::cout << "longest gaps: load " << loadGap << " ms, bake " << bakeGap << " ms, kinds " << mapsGap << " ms\n";
    std::cout << "longest interface-thread gap with the window: " << meter.longestMs()
              << " ms; most work done on it between two ticks: " << meter.busiestMs() << " ms\n";
    RecordProperty("longest_gap_ms", std::to_string(meter.longestMs()));
    // Catches pixel work that slipped into a rebuild or a paint. It is the
    // thread's own processor time, so a machine whose cores are busy elsewhere
    // does not fail it; frames stay far below this.
    EXPECT_LT(meter.busiestMs(), 150.0);
}

}  // namespace
}  // namespace corvane::test
