// The steps on the source in the window: made tileable or de-lit, every map
// is baked from the prepared source, undo takes it back, and with the steps
// off nothing is computed.
#include "tests/studio/studio_fixture.h"
#include "tests/support/test_images.h"
#include "tests/support/tiling_fixtures.h"

#include "codec/image_decoder.h"
#include "pipeline/bake_job.h"
#include "prepare/prepare_source.h"

#include <QImage>

namespace corvane::test {
namespace {

class SourceSteps : public StudioTest {
protected:
    // A photo that does not tile: a texture cropped off its period, lit across.
    QString writePhoto() {
        const SourcePixels photo = offGridPhoto(96, 80, 150, 131, 23, 17, 9);
        const QImage image(photo.rgba.data(), photo.width, photo.height, photo.width * 4, QImage::Format_RGBA8888);
        return writeImage(QStringLiteral("photo.png"), encodeWithQt(image));
    }
    void settle() {
        spin(100);
        ASSERT_TRUE(spinUntil([&] { return !state().busy() && state().sourcePrepared() == state().sourceSettings().changesPixels(); }, 20000));
        spin(100);
        ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    }
    Bytes jobPixels(std::size_t job) const { return readBakeJob(worker->jobs.at(job)).pixels; }
};

TEST_F(SourceSteps, MadeTileableEveryMapBakesFromThePreparedSourceAndUndoTakesItBack) {
    const QString path = writePhoto();
    waitFor(state().loadFile(path));
    bake(true);
    ASSERT_EQ(worker->jobs.size(), 6u);
    const Bytes original = state().originalSource()->rgba;
    for (std::size_t job = 0; job < 6; ++job) EXPECT_TRUE(jobPixels(job).isSameArray(original)) << "steps off: the source itself";
    EXPECT_FALSE(state().sourcePrepared());

    state().setSourceTruth(&SourceSettings::makeTileable, true);
    state().sourceReleased();
    settle();
    ASSERT_TRUE(state().sourcePrepared());
    const PreparedSource expected = prepareSource(decodeImageFile(path).pixels(), state().sourceSettings());
    EXPECT_EQ(state().source()->rgba, expected.pixels.rgba);
    ASSERT_TRUE(state().seamScores());
    EXPECT_EQ(*state().seamScores(), *expected.seam);
    EXPECT_GT(state().seamScores()->before, 3.0);
    EXPECT_LE(state().seamScores()->after, 1.5);
    // Every kind with a map bakes again, from the prepared pixels.
    ASSERT_EQ(worker->jobs.size(), 12u);
    for (std::size_t job = 6; job < 12; ++job) EXPECT_EQ(jobPixels(job), expected.pixels.rgba);
    // The settings file, the command line and the files' provenance carry the step.
    EXPECT_TRUE(state().recipe().source.makeTileable);
    EXPECT_TRUE(state().bakeCommandLine().contains(QStringLiteral("--make-tileable=0.15")));
    EXPECT_EQ(state().exportProvenance(state().exportOptions()).seam, expected.seam);

    // A width dragged and let go: one step, one preparation followed by the bakes.
    state().setSourceNumber(&SourceSettings::blendWidth, 0.3);
    state().setSourceNumber(&SourceSettings::blendWidth, 0.35);
    state().sourceReleased();
    settle();
    EXPECT_EQ(state().sourceSettings().blendWidth, 0.35);
    EXPECT_EQ(state().source()->rgba, prepareSource(decodeImageFile(path).pixels(), state().sourceSettings()).pixels.rgba);

    state().undo();
    settle();
    EXPECT_EQ(state().sourceSettings().blendWidth, 0.15);
    EXPECT_EQ(state().source()->rgba, expected.pixels.rgba);
    state().undo();
    settle();
    EXPECT_FALSE(state().sourceSettings().makeTileable);
    EXPECT_FALSE(state().sourcePrepared());
    EXPECT_TRUE(state().source()->rgba.isSameArray(original));
    EXPECT_TRUE(jobPixels(worker->jobs.size() - 1).isSameArray(original));
    EXPECT_FALSE(state().exportProvenance(state().exportOptions()).seam);
}

TEST_F(SourceSteps, ASourceOpenedWithAStepOnIsPreparedBeforeItsFirstBake) {
    state().setSourceNumber(&SourceSettings::delight, 0.5);
    state().sourceReleased();
    state().setBakeOnOpen(true);
    const QString path = writePhoto();
    waitFor(state().loadFile(path));
    settle();
    ASSERT_EQ(worker->jobs.size(), 6u);
    SourceSettings delit;
    delit.delight = 0.5;
    const Bytes expected = prepareSource(decodeImageFile(path).pixels(), delit).pixels.rgba;
    for (std::size_t job = 0; job < 6; ++job) EXPECT_EQ(jobPixels(job), expected);
    EXPECT_FALSE(state().seamScores()) << "de-lit only: no seam was measured";
}

}  // namespace
}  // namespace corvane::test
