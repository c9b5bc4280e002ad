#include "tests/studio/studio_fixture.h"

#include "codec/image_decoder.h"
#include "pipeline/buffer_cache.h"
#include "pipeline/map_pipeline.h"
#include "tests/support/test_images.h"

#include <QElapsedTimer>

namespace corvane::test {
namespace {

class Baking : public StudioTest {};

MapSettings jobSettings(const BakeJob& job) { return readBakeJob(job).settings; }
MapKind jobKind(const BakeJob& job) { return readBakeJob(job).kind; }

// The window bakes a 16-bit source from its 16 bits, exactly as the
// command-line baker does (which bakes from the decoded file's rgba16).
TEST_F(Baking, ASixteenBitSourceBakesFromItsSixteenBitsAsTheBaker) {
    const QString path = writeImage("ripple.png", greyRamp16Png(200, 30000));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    ASSERT_TRUE(state().source().has_value());
    state().selectKind(MapKind::height);
    state().setNumber(&MapSettings::blurRadius, 0);
    state().setNumber(&MapSettings::blackPoint, 0.4577);
    state().setNumber(&MapSettings::whitePoint, 0.4609);
    bake(false);

    ASSERT_EQ(worker->jobs.size(), 1u);
    EXPECT_TRUE(readBakeJob(worker->jobs[0]).pixels16.hasValue());
    const DecodedImage decoded = decodeImageFile(path);
    const BakeResult expected = bakeMap(MapKind::height, decoded.rgba16.view(), 200, 1, state().settings(MapKind::height));
    EXPECT_EQ(state().output(MapKind::height).pixels->rgba(), mapBytes(MapKind::height, expected));
    // The picture and its histogram are the 8-bit ones, as before.
    EXPECT_EQ(state().source()->rgba, decoded.rgba);
}

TEST_F(Baking, WithoutASourceNothingHappens) {
    const int before = announcements;
    waitFor(state().generate(true));
    EXPECT_EQ(announcements, before);
    EXPECT_EQ(state().status(), "Ready.");
    EXPECT_TRUE(worker->jobs.empty());
}

TEST_F(Baking, OneKindBakesTheSelectedMapAndShowsIt) {
    loadBrick();
    state().selectKind(MapKind::normal);
    statuses.clear();
    bake(false);
    EXPECT_EQ(statuses, (QStringList{"Generating Normal map…", "Normal map complete. Preview or export PNG."}));
    EXPECT_EQ(state().view(), StageView::map);
    ASSERT_EQ(worker->jobs.size(), 1u);
    // The stored bytes and image are exactly the pipeline's map of the source pixels.
    const BakeResult expected =
        bakeMap(MapKind::normal, state().source()->rgba.view(), 1024, 1024, MapSettings::defaults(MapKind::normal));
    ASSERT_TRUE(state().output(MapKind::normal).pixels.has_value());
    EXPECT_EQ(state().output(MapKind::normal).pixels->rgba(), expected.rgba());
    // Only the bytes are kept: a float field per kind would double the window's memory.
    EXPECT_FALSE(state().output(MapKind::normal).result->field().hasValue());
    const QImage& image = state().output(MapKind::normal).image->image;
    EXPECT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_EQ(image.pixelColor(10, 10).red(), expected.rgba()[(10 * 1024 + 10) * 4]);
}

// Freed arrays are kept for re-bakes of one kind; while all six bake in
// turn, kept arrays would only sit beside the next kind's and raise the peak.
TEST_F(Baking, ArraysAreKeptForEditsOfOneKindButNotWhileAllSixBake) {
    loadBrick();
    const std::size_t kept = std::size_t{20} * 1024 * 1024;
    ASSERT_TRUE(spinUntil([] { return bufferCacheLimit() == kept; }));
    std::size_t mostKeptDuringAll = 0;
    const QMetaObject::Connection watch = QObject::connect(&state(), &StudioPageState::changed, [&] {
        if (state().busy()) mostKeptDuringAll = std::max(mostKeptDuringAll, cachedBufferBytes());
    });
    bake(true);
    QObject::disconnect(watch);
    EXPECT_EQ(mostKeptDuringAll, 0u);
    EXPECT_TRUE(spinUntil([] { return bufferCacheLimit() == kept && cachedBufferBytes() == 0; }));
    bake(false);
    EXPECT_TRUE(spinUntil([] { return cachedBufferBytes() > 0; })) << "a re-bake of one kind keeps its arrays for the next";
}

TEST_F(Baking, ViewRulesOfSingleAndAllKindBakes) {
    loadBrick();
    state().setView(StageView::lit);
    bake(false);
    EXPECT_EQ(state().view(), StageView::lit);  // a single bake leaves the lit view alone

    statuses.clear();
    std::vector<int> readyCounts;
    QObject::connect(&state(), &StudioPageState::changed, [&] {
        int ready = 0;
        for (MapKind kind : kAllMapKinds) ready += state().output(kind).image ? 1 : 0;
        if (readyCounts.empty() || readyCounts.back() != ready) readyCounts.push_back(ready);
    });
    bake(true);
    EXPECT_EQ(statuses, (QStringList{"Generating all maps…", "All maps complete. Use the strip above to compare, or export."}));
    EXPECT_EQ(state().view(), StageView::map);
    // Thumbnails fill one by one, in kind order (ao already had its map).
    EXPECT_EQ(readyCounts, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(worker->jobs.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(jobKind(worker->jobs[i + 1]), kAllMapKinds[i]);
    // Every job of one bake shares the same pixel bytes.
    EXPECT_TRUE(readBakeJob(worker->jobs[1]).pixels.isSameArray(readBakeJob(worker->jobs[6]).pixels));
}

TEST_F(Baking, AFailureInTheFourthJobKeepsTheEarlierMapsAndStopsTheRest) {
    loadBrick();
    bake(true);
    std::array<Bytes, kMapKindCount> before;
    for (MapKind kind : kAllMapKinds) before[index(kind)] = state().output(kind).pixels->bytes;
    state().setNumber(&MapSettings::blurRadius, 3);  // ao ignores it; the point is new results for 0..2
    worker->failingJobs = {10};                       // jobs 7.. belong to the second bake; 10 is bump
    state().setView(StageView::lit);
    bake(true);
    EXPECT_TRUE(state().status().startsWith("Bake failed: ")) << state().status().toStdString();
    EXPECT_EQ(state().status(), "Bake failed: injected failure");
    for (MapKind kind : {MapKind::ao, MapKind::height, MapKind::normal}) {
        EXPECT_FALSE(state().output(kind).pixels->bytes.isSameArray(before[index(kind)])) << name(kind);
    }
    for (MapKind kind : {MapKind::bump, MapKind::roughness, MapKind::cavity}) {
        EXPECT_TRUE(state().output(kind).pixels->bytes.isSameArray(before[index(kind)])) << name(kind);
    }
    EXPECT_EQ(worker->jobs.size(), 10u);
    EXPECT_EQ(state().view(), StageView::lit);
    EXPECT_FALSE(state().busy());
}

// The bytes are stored before the image is made: a failure to make the image
// leaves the new bytes beside the previous result and image.
TEST_F(Baking, AFailureToMakeTheImageKeepsTheNewBytesAndThePreviousMap) {
    loadBrick();
    bake(false);
    const KindOutput before = state().output(MapKind::ao);
    worker->malformedJobs = {2};
    state().setNumber(&MapSettings::searchRadius, 10);
    bake(false);
    EXPECT_TRUE(state().status().startsWith("Bake failed: ")) << state().status().toStdString();
    const KindOutput& after = state().output(MapKind::ao);
    EXPECT_EQ(after.result->width(), before.result->width());
    EXPECT_EQ(after.image->image.cacheKey(), before.image->image.cacheKey());
    EXPECT_EQ(after.bakedWith, before.bakedWith);
    ASSERT_TRUE(after.pixels.has_value());
    EXPECT_EQ(after.pixels->bytes.size(), 1u);  // the malformed result's one grey pixel
}

TEST_F(Baking, ABakeRefusesEveryOtherBakeWhileItRuns) {
    loadBrick();
    bake(false);
    worker->holdJobs = true;
    QFuture<void> running = state().generate(true);
    EXPECT_TRUE(state().busy());
    const int before = announcements;
    waitFor(state().generate(false));
    waitFor(state().applyPreset(1));  // changes settings and status, but no bake
    EXPECT_EQ(state().status(), "Soft preset applied to Ambient occlusion. Regenerating…");
    state().regenerateLive();
    spin(450);
    EXPECT_EQ(worker->heldCount(), 1);
    EXPECT_EQ(worker->jobs.size(), 2u);
    EXPECT_GT(announcements, before);
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    // The preset came after ao's job was sent, so ao is baked once more at the end.
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    ASSERT_EQ(worker->jobs.size(), 8u);
    EXPECT_EQ(jobKind(worker->jobs[7]), MapKind::ao);
    EXPECT_EQ(jobSettings(worker->jobs[7]).searchRadius, 32.0);
}

// Each job takes its kind's settings when it is sent: edits before that reach it, edits after do not.
TEST_F(Baking, JobsCopyTheSettingsWhenTheyAreSent) {
    loadBrick();
    worker->holdJobs = true;
    QFuture<void> running = state().generate(true);
    ASSERT_TRUE(spinUntil([&] { return !worker->jobs.empty(); }));
    spin(20);
    ASSERT_EQ(worker->jobs.size(), 1u);
    state().setNumber(&MapSettings::searchRadius, 9);  // ao's job is already sent
    state().selectKind(MapKind::cavity);
    state().setNumber(&MapSettings::heightStrength, 0.77);  // cavity's job is not
    while (!running.isFinished()) {
        worker->release();
        spin(5);
    }
    ASSERT_EQ(worker->jobs.size(), 6u);
    EXPECT_EQ(jobSettings(worker->jobs[0]).searchRadius, 24.0);
    EXPECT_EQ(jobSettings(worker->jobs[5]).heightStrength, 0.77);
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 9.0);
}

TEST_F(Baking, LiveRebakeWaitsAndBakesOnlyKindsThatHaveAMap) {
    loadBrick();
    state().regenerateLive();  // ao has no map yet
    spin(450);
    EXPECT_TRUE(worker->jobs.empty());
    EXPECT_EQ(state().status(), "Texture loaded. Ready to generate.");

    bake(false);
    QElapsedTimer sinceRelease;
    sinceRelease.start();
    state().regenerateLive();
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == 2; }));
    EXPECT_GE(sinceRelease.elapsed(), 349);  // milliseconds are whole on both clocks
    EXPECT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
}

// Each release starts its own timer; a timer that fires during a bake does nothing.
TEST_F(Baking, EveryLiveReleaseStartsItsOwnTimer) {
    auto timers = std::make_shared<ManualScheduler>();
    services.scheduler = timers;
    loadBrick();
    bake(false);

    state().regenerateLive();
    state().setNumber(&MapSettings::searchRadius, 10);
    state().regenerateLive();
    state().setNumber(&MapSettings::aoIntensity, 2);
    ASSERT_EQ(timers->timers.size(), 2u);
    EXPECT_EQ(timers->timers[0].delay, std::chrono::milliseconds(350));
    timers->fireNext();
    ASSERT_TRUE(state().busy());
    ASSERT_EQ(worker->jobs.size(), 2u);
    EXPECT_EQ(jobSettings(worker->jobs[1]).searchRadius, 10.0);
    EXPECT_EQ(jobSettings(worker->jobs[1]).aoIntensity, 2.0);  // both edits in one bake
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    timers->fireNext();  // without the bake in the way, the second release bakes too
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    EXPECT_EQ(worker->jobs.size(), 3u);

    state().regenerateLive();
    worker->holdJobs = true;
    state().generate(false);
    timers->fireNext();  // fires during a bake: nothing
    EXPECT_EQ(worker->jobs.size(), 4u);
    state().regenerateLive();  // during a bake, a release starts no timer
    EXPECT_TRUE(timers->timers.empty());
    worker->holdJobs = false;
    worker->release();
    EXPECT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
}

// What the panel asks for during a bake is baked when it ends, once, so the
// map never stays behind the values the panel shows.
TEST_F(Baking, ChangesAskedForDuringABakeAreBakedOnceWhenItEnds) {
    auto timers = std::make_shared<ManualScheduler>();
    services.scheduler = timers;
    loadBrick();
    bake(false);  // ao has a map

    // Two releases during a bake: one bake afterwards, with both values.
    worker->holdJobs = true;
    QFuture<void> running = state().generate(false);
    state().setNumber(&MapSettings::searchRadius, 10);
    state().regenerateLive();
    state().setNumber(&MapSettings::aoIntensity, 2);
    state().regenerateLive();
    EXPECT_TRUE(timers->timers.empty());
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    ASSERT_EQ(worker->jobs.size(), 3u);
    EXPECT_EQ(jobSettings(worker->jobs[2]).searchRadius, 10.0);
    EXPECT_EQ(jobSettings(worker->jobs[2]).aoIntensity, 2.0);
    EXPECT_EQ(state().output(MapKind::ao).bakedWith, state().settings(MapKind::ao));

    // A timer that fires during a bake counts as a request too.
    state().regenerateLive();
    worker->holdJobs = true;
    running = state().generate(false);
    state().setNumber(&MapSettings::searchRadius, 12);  // after the running job was sent
    timers->fireNext();
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    ASSERT_EQ(worker->jobs.size(), 5u);
    EXPECT_EQ(jobSettings(worker->jobs[4]).searchRadius, 12.0);

    // Nothing more when the map already shows the values, or the kind has no map.
    worker->holdJobs = true;
    running = state().generate(false);
    state().regenerateLive();  // the running job carries the current values
    state().selectKind(MapKind::height);
    state().setNumber(&MapSettings::blurRadius, 5);
    state().regenerateLive();
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    spin(50);
    EXPECT_FALSE(state().busy());
    EXPECT_EQ(worker->jobs.size(), 6u);
}

// A preset chosen during a bake says "Regenerating…", and so it does once the bake ends.
TEST_F(Baking, APresetChosenDuringABakeIsBakedWhenItEnds) {
    loadBrick();
    bake(false);
    for (MapKind kind : {MapKind::ao, MapKind::height}) {  // with a map, and without one
        SCOPED_TRACE(name(kind));
        state().selectKind(MapKind::ao);
        worker->holdJobs = true;
        const std::size_t before = worker->jobs.size();
        QFuture<void> running = state().generate(false);
        state().selectKind(kind);
        waitFor(state().applyPreset(1));
        EXPECT_EQ(worker->jobs.size(), before + 1);
        worker->holdJobs = false;
        worker->release();
        waitFor(running);
        ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
        ASSERT_EQ(worker->jobs.size(), before + 2);
        EXPECT_EQ(jobKind(worker->jobs.back()), kind);
        EXPECT_EQ(jobSettings(worker->jobs.back()).searchRadius, 32.0);
        EXPECT_EQ(state().output(kind).bakedWith, state().settings(kind));
    }
}

TEST_F(Baking, TheTimerBakesTheKindSelectedWhenItFires) {
    loadBrick();
    bake(false);  // ao
    state().selectKind(MapKind::height);
    bake(false);
    state().regenerateLive();
    state().selectKind(MapKind::ao);  // within 350 ms
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == 3; }));
    EXPECT_EQ(jobKind(worker->jobs[2]), MapKind::ao);

    state().selectKind(MapKind::height);
    state().regenerateLive();
    state().selectKind(MapKind::cavity);  // no map: the timer does nothing
    spin(500);
    EXPECT_EQ(worker->jobs.size(), 3u);
}

// Maps belong to the source they were baked from: a source adopted during a
// bake keeps its empty maps, and the bake ends without baking the rest.
TEST_F(Baking, ANewSourceDuringABakeDropsItsMaps) {
    loadBrick();
    worker->holdJobs = true;
    QFuture<void> running = state().generate(true);
    waitFor(state().loadAsset("assets/examples/2d/noise_heightmap.png", "Example · Noise height map"));
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    EXPECT_FALSE(state().busy());
    EXPECT_EQ(worker->jobs.size(), 1u);
    for (MapKind kind : kAllMapKinds) EXPECT_FALSE(state().output(kind).result || state().output(kind).pixels) << name(kind);
    EXPECT_EQ(state().status(), "Texture loaded. Ready to generate.");
    EXPECT_EQ(state().view(), StageView::source);
}

TEST_F(Baking, TileTapShowsTheMapOnlyWhenThereIsOne) {
    loadBrick();
    state().selectKind(MapKind::roughness);
    EXPECT_EQ(state().view(), StageView::source);
    bake(false);
    state().setView(StageView::source);
    state().selectKind(MapKind::roughness);
    EXPECT_EQ(state().view(), StageView::map);
}

}  // namespace
}  // namespace corvane::test
