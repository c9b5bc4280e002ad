// Settings files, undo and redo, and baking on open, driven through the
// page state's actions with real files, the real codec and the real worker.
#include "tests/studio/studio_fixture.h"
#include "tests/support/test_images.h"

#include "pipeline/bake_job.h"
#include "pipeline/style_presets.h"
#include "recipe/recipe_file.h"

namespace corvane::test {
namespace {

class SettingsHistory : public StudioTest {
protected:
    void loadNoise() {
        waitFor(state().loadFile(writeImage(QStringLiteral("wall.png"), noisePng(24, 16, 7))));
        ASSERT_TRUE(state().source().has_value());
    }
    /// Lets the live timers and the bakes they start run out.
    void settle() {
        spin(400);
        ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    }
    MapSettings jobSettings(std::size_t job) const { return readBakeJob(worker->jobs.at(job)).settings; }
    MapKind jobKind(std::size_t job) const { return readBakeJob(worker->jobs.at(job)).kind; }
};

TEST_F(SettingsHistory, ASavedRecipeOpensAgainAndRebakesOnlyTheKindsWithMapsThatChanged) {
    loadNoise();
    state().selectKind(MapKind::normal);
    bake(false);
    state().selectKind(MapKind::height);
    bake(false);
    state().setNumber(&MapSettings::blurRadius, 3.7);
    state().regenerateLive();
    settle();
    ASSERT_EQ(worker->jobs.size(), 3u);

    dialogs->saveAnswers.push_back(ScriptedDialogs::chosen(tempPath(QStringLiteral("tuned.corvane.json"))));
    waitFor(state().saveSettings());
    EXPECT_EQ(dialogs->saveSuggestions.back(), QStringLiteral("wall.corvane.json"));
    EXPECT_EQ(state().status(), QStringLiteral("Settings saved to ") + tempPath(QStringLiteral("tuned.corvane.json")));
    EXPECT_EQ(readRecipeFile(tempPath(QStringLiteral("tuned.corvane.json"))), state().recipe());

    // Another recipe: normal (baked) and ao (not baked) change, height (baked) stays.
    Recipe other = state().recipe();
    other[MapKind::normal].slopeStrength = 6.25;
    other[MapKind::ao].searchRadius = 50;
    other.exportOptions.depth16 = true;
    writeRecipeFile(tempPath(QStringLiteral("other.corvane.json")), other);
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(tempPath(QStringLiteral("other.corvane.json"))));
    waitFor(state().openSettings());
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    EXPECT_EQ(state().recipe(), other);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Settings opened from other.corvane.json. Regenerating…")));
    ASSERT_EQ(worker->jobs.size(), 4u) << "normal alone is baked again";
    EXPECT_EQ(jobKind(3), MapKind::normal);
    EXPECT_EQ(jobSettings(3).slopeStrength, 6.25);

    // Opening a recipe is one step: undo puts back every kind at once and re-bakes normal.
    state().undo();
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    EXPECT_EQ(state().recipe().settings, readRecipeFile(tempPath(QStringLiteral("tuned.corvane.json"))).settings);
    ASSERT_EQ(worker->jobs.size(), 5u);
    EXPECT_EQ(jobSettings(4).slopeStrength, MapSettings::defaults(MapKind::normal).slopeStrength);

    // A file that is no recipe changes nothing and says why on one line.
    writeImage(QStringLiteral("broken.corvane.json"), R"({"format": "corvane-recipe", "version": 1, "maps": {"ao": {"radius": 3}}})");
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(tempPath(QStringLiteral("broken.corvane.json"))));
    const Recipe before = state().recipe();
    waitFor(state().openSettings());
    EXPECT_EQ(state().status(), QStringLiteral("Could not open settings broken.corvane.json: unknown field \"maps.ao.radius\""));
    EXPECT_EQ(state().recipe(), before);
    dialogs->openAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().openSettings());
    EXPECT_EQ(state().recipe(), before);
}

TEST_F(SettingsHistory, UndoAndRedoWalkTheStepsInOrderSelectingAndRebakingEachKind) {
    auto timers = std::make_shared<ManualScheduler>();
    services.scheduler = timers;
    loadNoise();
    bake(false);  // ao has a map; the others have none

    // Step 1: a drag on ao (many changes, one release). Step 2: a switch on height. Step 3: a preset on height. Step 4: a reset.
    state().setNumber(&MapSettings::searchRadius, 30.5);
    state().setNumber(&MapSettings::searchRadius, 41.25);
    state().regenerateLive();
    timers->fireNext();
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    state().selectKind(MapKind::height);
    state().setTruth(&MapSettings::seamless, false);
    state().regenerateLive();  // height has no map: no timer
    waitFor(state().applyPreset(3));
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));  // a preset bakes height
    state().resetKind();
    const std::size_t jobsBefore = worker->jobs.size();

    MapSettings heightWithPreset = MapSettings::defaults(MapKind::height);
    heightWithPreset.seamless = false;
    applyPreset(stylePresets()[2], heightWithPreset);

    state().undo();  // the reset
    EXPECT_EQ(state().settings(MapKind::height), heightWithPreset);
    EXPECT_EQ(state().status(), QStringLiteral("Undone: Height map settings."));
    timers->fireNext();  // height now has a map: re-baked as after a release
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    ASSERT_EQ(worker->jobs.size(), jobsBefore + 1);
    EXPECT_EQ(jobSettings(jobsBefore), heightWithPreset);

    state().undo();  // the preset
    state().undo();  // the switch
    EXPECT_EQ(state().settings(MapKind::height), MapSettings::defaults(MapKind::height));
    state().selectKind(MapKind::cavity);
    state().undo();  // the drag: one step back to ao's defaults, ao selected again
    EXPECT_EQ(state().kind(), MapKind::ao);
    EXPECT_EQ(state().settings(MapKind::ao), MapSettings::defaults(MapKind::ao));
    EXPECT_FALSE(state().canUndo());

    state().redo();
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 41.25);
    state().redo();
    EXPECT_FALSE(state().settings(MapKind::height).seamless);
    EXPECT_EQ(state().kind(), MapKind::height);
    // A new change drops what could be redone.
    state().setNumber(&MapSettings::blurRadius, 9);
    state().regenerateLive();
    EXPECT_FALSE(state().canRedo());
    EXPECT_TRUE(state().canUndo());

    // A new source clears the history.
    waitFor(state().loadFile(writeImage(QStringLiteral("other.png"), noisePng(8, 8, 2))));
    EXPECT_FALSE(state().canUndo());
    EXPECT_FALSE(state().canRedo());
    timers->timers.clear();
}

TEST_F(SettingsHistory, BakeOnOpenBakesEveryLoadedTextureAsGenerateAllWould) {
    loadNoise();
    EXPECT_TRUE(worker->jobs.empty()) << "off by default";

    state().setBakeOnOpen(true);
    waitFor(state().loadFile(writeImage(QStringLiteral("next.png"), noisePng(12, 10, 3))));
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    ASSERT_EQ(worker->jobs.size(), 6u);
    for (MapKind kind : kAllMapKinds) EXPECT_TRUE(state().hasResult(kind)) << name(kind);
    EXPECT_EQ(state().status(), QStringLiteral("All maps complete. Use the strip above to compare, or export."));
    EXPECT_EQ(state().view(), StageView::map);

    QImage pasted(4, 4, QImage::Format_RGB32);
    pasted.fill(Qt::darkCyan);
    waitFor(state().loadImage(pasted, QStringLiteral("Pasted image")));
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }, 20000));
    EXPECT_EQ(worker->jobs.size(), 12u) << "a pasted image too";
}

}  // namespace
}  // namespace corvane::test
