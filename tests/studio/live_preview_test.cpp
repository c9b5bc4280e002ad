// Previews while a setting is edited: what they show, that the latest wins,
// and that results, map bytes, exports and the status only ever hold exact maps.

#include "tests/studio/studio_fixture.h"
#include "tests/support/test_images.h"

#include "pipeline/map_pipeline.h"
#include "pipeline/proxy.h"

#include <algorithm>

namespace corvane::test {
namespace {

class LivePreviews : public StudioTest {
protected:
    void SetUp() override {
        auto manual = std::make_shared<ManualScheduler>();
        timers = manual.get();
        services.scheduler = manual;
    }

    /// Loads `kind`'s map of the brick example on the map view.
    void bakeBrick(MapKind kind) {
        loadBrick();
        state().selectKind(kind);
        bake(false);
    }

    bool previewIdle() const {
        const PreviewCounts& c = const_cast<LivePreviews*>(this)->state().previews().counts();
        return c.started == c.shown + c.cancelled;
    }

    /// The map bytes a preview of `settings` at reduction `factor` must show.
    Bytes expectedPreview(MapKind kind, const MapSettings& settings, int factor) {
        const DisplayImage& source = *state().source();
        if (factor == 1) return mapBytes(kind, bakeMap(kind, source.rgba.view(), source.width(), source.height(), settings));
        const Bytes proxy = reduceByBox(source.rgba.view(), source.width(), source.height(), factor);
        const int w = reducedLength(source.width(), factor), h = reducedLength(source.height(), factor);
        return mapBytes(kind, bakeMap(kind, proxy.view(), w, h, settingsAtReduction(settings, factor)));
    }

    ManualScheduler* timers = nullptr;
};

TEST_F(LivePreviews, AnEditShowsAPreviewThatNeverReachesResultsBytesExportsOrStatus) {
    bakeBrick(MapKind::normal);
    const KindOutput before = state().output(MapKind::normal);
    const QString status = state().status();
    const std::size_t jobs = worker->jobs.size();

    state().setNumber(&MapSettings::slopeStrength, 6.0);
    ASSERT_TRUE(spinUntil([&] { return state().shownMap(MapKind::normal).preview; }));
    const StudioPageState::ShownMap shown = state().shownMap(MapKind::normal);
    EXPECT_EQ(shown.size, QSize(1024, 1024));
    EXPECT_EQ(shown.bakedWith.slopeStrength, 6.0);
    EXPECT_EQ(shown.image->rgba, expectedPreview(MapKind::normal, state().settings(MapKind::normal), state().previews().shown()->factor));

    // No stored bake, no status, and the stored map is the one from before.
    EXPECT_EQ(worker->jobs.size(), jobs);
    EXPECT_FALSE(state().busy());
    EXPECT_EQ(state().status(), status);
    EXPECT_TRUE(state().output(MapKind::normal).pixels->bytes.isSameArray(before.pixels->bytes));
    EXPECT_TRUE(state().output(MapKind::normal).image->rgba.isSameArray(before.image->rgba));

    // An export now writes the last exact map.
    const QString path = tempPath("during.png");
    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().exportMap());
    EXPECT_EQ(straightRgbaOf(path), before.pixels->rgba().toVector());

    // The release's re-bake brings the exact map, and the preview goes.
    state().regenerateLive();
    timers->fireNext();
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }));
    EXPECT_FALSE(state().shownMap(MapKind::normal).preview);
    const DisplayImage& source = *state().source();
    const BakeResult plain = bakeMap(MapKind::normal, source.rgba.view(), 1024, 1024, state().settings(MapKind::normal));
    EXPECT_EQ(state().output(MapKind::normal).pixels->rgba(), plain.rgba());
    EXPECT_EQ(state().status(), "Normal map complete. Preview or export PNG.");
}

TEST_F(LivePreviews, TheLatestOfManyQuickStepsIsTheOneShown) {
    bakeBrick(MapKind::cavity);
    // Each preview shown is newer than the one before it.
    std::vector<double> shownRadii;
    QObject::connect(const_cast<LivePreview*>(&state().previews()), &LivePreview::shownChanged, [&] {
        if (const auto& shown = state().previews().shown()) shownRadii.push_back(shown->settings.blurRadius);
    });
    for (int step = 1; step <= 40; ++step) {
        state().setNumber(&MapSettings::blurRadius, step * 0.5);
        spin(step % 4 == 0 ? 3 : 0);  // a few steps land while a preview runs
    }
    ASSERT_TRUE(spinUntil([&] { return previewIdle() && state().shownMap(MapKind::cavity).preview; }));
    const PreviewMap& shown = *state().previews().shown();
    EXPECT_EQ(shown.settings.blurRadius, 20.0);
    EXPECT_EQ(shown.image.rgba, expectedPreview(MapKind::cavity, state().settings(MapKind::cavity), shown.factor));
    const PreviewCounts& counts = state().previews().counts();
    EXPECT_LE(counts.started, 40u);
    EXPECT_GE(counts.shown, 1u);
    EXPECT_TRUE(std::is_sorted(shownRadii.begin(), shownRadii.end()) &&
                std::adjacent_find(shownRadii.begin(), shownRadii.end()) == shownRadii.end());
}

TEST_F(LivePreviews, OffOrWithoutAMapNothingIsPreviewed) {
    loadBrick();
    state().selectKind(MapKind::height);
    state().setNumber(&MapSettings::detailScale, 1.7);  // height has no map yet
    bake(false);
    state().setLivePreview(false);
    state().setNumber(&MapSettings::detailScale, 0.4);
    spin(200);
    EXPECT_EQ(state().previews().counts().started, 0u);
    EXPECT_FALSE(state().shownMap(MapKind::height).preview);
}

// A preview stands in only while its exact map is to follow: selecting
// another kind, a reset, a preset, a new source, or going back to the values
// of the map on show all leave the exact map in view.
TEST_F(LivePreviews, APreviewGoesWhereNoExactMapWouldReplaceIt) {
    bakeBrick(MapKind::bump);
    const auto previewed = [&] {
        state().setNumber(&MapSettings::contrast, state().settings(MapKind::bump).contrast + 0.25);
        return spinUntil([&] { return state().shownMap(MapKind::bump).preview; });
    };
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"another kind", [&] { state().selectKind(MapKind::ao); state().selectKind(MapKind::bump); }},
        {"reset", [&] { state().resetKind(); }},
        {"back to the baked values", [&] { state().setNumber(&MapSettings::contrast, state().output(MapKind::bump).bakedWith.contrast); }},
        {"switched off", [&] { state().setLivePreview(false); state().setLivePreview(true); }},
        {"a new source", [&] { loadBrick(); }},
    };
    for (const auto& [name, end] : endings) {
        if (!state().hasResult(MapKind::bump)) bake(false);
        ASSERT_TRUE(previewed()) << name;
        end();
        spin(50);  // a preview that was still running must not come back
        EXPECT_FALSE(state().shownMap(MapKind::bump).preview) << name;
    }
}

// A source too large to keep up is previewed from a proxy, drawn at the
// exact map's size; the proxy is made once and serves every later step.
TEST_F(LivePreviews, ALargeSourceIsPreviewedFromAProxyFramedAtTheFullSize) {
    const QString path = writeImage("large.png", noisePng(2048, 2048, 5));
    waitFor(state().loadFile(path));
    state().selectKind(MapKind::ao);
    bake(false);
    state().setNumber(&MapSettings::searchRadius, 30);
    ASSERT_TRUE(spinUntil([&] { return previewIdle() && state().shownMap(MapKind::ao).preview; }, 20000));
    const PreviewMap& shown = *state().previews().shown();
    ASSERT_GT(shown.factor, 1) << "occlusion of 2048² is several times the preview's budget";
    EXPECT_EQ(shown.fullSize, QSize(2048, 2048));
    EXPECT_EQ(shown.image.width(), reducedLength(2048, shown.factor));
    // The exact search at each box's middle pixel of the full source.
    const DisplayImage& source = *state().source();
    const Field lum = luminance(source.rgba.view(), 2048, 2048, false);
    const Field expected = ambientOcclusionSampled(lum, 2048, 2048, state().settings(MapKind::ao), shown.factor);
    EXPECT_EQ(shown.image.rgba, mapBytes(MapKind::ao, BakeResult(shown.image.width(), shown.image.height(), expected)));
}

}  // namespace
}  // namespace corvane::test
