// The interface thread stays free while a large source loads, bakes and exports.

#include "tests/support/test_images.h"
#include "tests/studio/gap_meter.h"
#include "tests/studio/studio_fixture.h"

#include <QDir>
#include <QElapsedTimer>

#include <iostream>

namespace corvane::test {
namespace {

class Responsiveness : public StudioTest {};

TEST_F(Responsiveness, LargeSourceLoadsBakesAndExportsWithoutStallingTheInterface) {
    const QString source = writeImage("large.png", noisePng(4096, 4096, 7));
    const QString out = tempPath("maps");
    QDir().mkpath(out);
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(source));
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(out));

    QElapsedTimer total;
    total.start();
    GapMeter meter;
    waitFor(state().pickFile(), 60000);
    ASSERT_EQ(state().sourceInfo(), "4096 × 4096 px");
    const double loadGap = meter.longestMs();
    waitFor(state().generate(true), 120000);
    ASSERT_EQ(state().status(), "All maps complete. Use the strip above to compare, or export.");
    const double bakeGap = meter.longestMs();
    GapMeter exportMeter;  // the export alone, from the click to its status
    QElapsedTimer exportClock;
    exportClock.start();
    waitFor(state().exportAll(), 120000);
    ASSERT_EQ(state().status(), "Exported 6 map(s) to " + out);
    const qint64 exportMs = exportClock.elapsed();
    const double longest = meter.longestMs();

    std::cout << "longest interface-thread gap: " << longest << " ms (load " << loadGap << ", bake " << bakeGap
              << ") over " << total.elapsed() << " ms; most work done on it between two ticks: " << meter.busiestMs()
              << " ms\n";
    std::cout << "export all: " << exportMs << " ms; longest gap " << exportMeter.longestMs() << " ms, most work on the "
              << "interface thread between two ticks " << exportMeter.busiestMs() << " ms\n";
    RecordProperty("longest_gap_ms", std::to_string(longest));
    RecordProperty("export_all_ms", std::to_string(exportMs));
    // Far above a frame, far below any decode, bake or encode that slipped onto
    // the interface thread. It is the thread's own processor time, so a
    // machine whose cores are busy elsewhere does not fail it.
    EXPECT_LT(meter.busiestMs(), 150.0);
}

}  // namespace
}  // namespace corvane::test
