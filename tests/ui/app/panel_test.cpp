/*
 * Drives the settings panel with mouse events and direct state changes, then checks that its
 * widgets, the page state and the worker's recorded jobs agree. Every test but the first waits for
 * the first source before it acts. Work that finishes later is awaited through its future with
 * waitFor or through a condition with spinUntil, while spin just gives events some time. The
 * length of worker->jobs is the evidence that an action did or did not start a bake.
 */
#include "tests/ui/app/page_fixture.h"

#include "tests/support/hill.h"
#include "tests/support/test_images.h"

#include "ui/controls/histogram_view.h"
#include "ui/controls/map_chip.h"
#include "ui/controls/slider.h"
#include "ui/controls/switch.h"
#include "ui/controls/elided_label.h"
#include "codec/qt_text.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/menu_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace corvane::test {
namespace {

class Panel : public PageTest {
protected:
    SettingsPanel& panel() { return page().panel(); }
    // Asks whether the widget is hidden below the panel, not whether it is on screen: a row
    // scrolled out of view still counts as shown.
    bool shown(const QWidget& widget) { return widget.isVisibleTo(&panel()); }
};

// An asset store without any asset: the first example never arrives.
class NoAssets : public AssetStore {
public:
    // Throws for whatever path is asked for, so the load fails outright instead of staying
    // pending.
    QByteArray read(const QString& path) const override { throw std::runtime_error("no asset " + path.toStdString()); }
};

TEST_F(Panel, BeforeTheFirstSourceTheInfoLineIsEmptyAndThereIsNoHistogram) {
    // The store has to be replaced before page() builds the page from the services.
    services.assets = std::make_shared<NoAssets>();
    page();
    // There is no source to wait for, so the failed load gets a fixed time to settle.
    spin(100);
    EXPECT_EQ(panel().sourceName().text(), "No file loaded");
    EXPECT_EQ(panel().sourceInfo().text(), "");
    // Height is a kind that shows a histogram once a source exists, so a hidden box here is due to
    // the missing source and not to the kind.
    state().selectKind(MapKind::height);
    EXPECT_FALSE(shown(panel().histogramBox()));
    EXPECT_TRUE(panel().generateButton().isEnabled());  // pressing it does nothing without a source
    QTest::mouseClick(&panel().generateButton(), Qt::LeftButton);
    EXPECT_TRUE(worker->jobs.empty());
}

TEST_F(Panel, RowsAndHeadingsFollowTheSelectedKind) {
    waitForFirstSource();
    struct Case {
        MapKind kind;
        const char* heading;
        bool occlusion, slope, levels, contrast;
    };
    // The flags say which groups of rows a kind shows. Normal, for example, has the slope and
    // levels rows but neither the occlusion rows nor contrast; bump shares the heading and rows of
    // height.
    const Case cases[] = {
        {MapKind::ao, "AMBIENT OCCLUSION", true, false, false, false},
        {MapKind::height, "HEIGHT", false, false, true, false},
        {MapKind::normal, "NORMAL", false, true, true, false},
        {MapKind::bump, "HEIGHT", false, false, true, false},
        {MapKind::roughness, "ROUGHNESS", false, false, true, true},
        {MapKind::cavity, "CAVITY", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)));
        // Clicks the chip instead of calling selectKind, so the whole path from the tile through
        // the state to the rows is covered.
        QTest::mouseClick(&panel().chip(c.kind), Qt::LeftButton);
        EXPECT_EQ(state().kind(), c.kind);
        EXPECT_EQ(panel().groupHeading().text(), c.heading);
        EXPECT_EQ(shown(panel().slider(SliderId::searchRadius)), c.occlusion);
        EXPECT_EQ(shown(panel().slider(SliderId::aoIntensity)), c.occlusion);
        EXPECT_EQ(shown(panel().slider(SliderId::slopeStrength)), c.slope);
        EXPECT_EQ(shown(panel().optionSwitch(SwitchId::directXGreen)), c.slope);
        EXPECT_EQ(shown(panel().levelsHeading()), c.levels);
        EXPECT_EQ(shown(panel().slider(SliderId::midtoneGamma)), c.levels);
        EXPECT_EQ(shown(panel().slider(SliderId::contrast)), c.contrast);
        EXPECT_EQ(shown(panel().histogramBox()), c.levels);  // a histogram exists; ao never shows it
        // These two switches carry no flag in the table because they are shown for all kinds.
        EXPECT_TRUE(shown(panel().optionSwitch(SwitchId::seamless)));
        EXPECT_TRUE(shown(panel().optionSwitch(SwitchId::invertHeight)));
        // The reset tooltip uses the kind's short label, while the generate and export buttons
        // below use the full one.
        EXPECT_EQ(panel().resetButton().toolTip(), "Reset " + QString::fromUtf8(shortLabel(c.kind).data()) + " settings");
        EXPECT_EQ(panel().generateButton().text(), "Generate " + QString::fromUtf8(label(c.kind).data()));
        EXPECT_EQ(panel().exportButton().text(), "Export " + QString::fromUtf8(label(c.kind).data()) + " · PNG");
    }
}

// Every number setting has one slider, whose range is the settings table's
// (the one the command line's help prints) in the slider's own units.
TEST_F(Panel, SlidersOfferTheRangesOfTheSettingsTable) {
    waitForFirstSource();
    // A new number setting needs its slider listed here, or the count below comes out as zero.
    const SliderId all[] = {SliderId::searchRadius, SliderId::heightStrength, SliderId::aoIntensity, SliderId::slopeStrength,
                            SliderId::blurRadius,   SliderId::detailScale,    SliderId::blackPoint,  SliderId::whitePoint,
                            SliderId::midtoneGamma, SliderId::contrast};
    for (const SettingField& setting : settingFields()) {
        // Settings of another type are skipped, because std::get for a double member would throw
        // on them.
        if (!setting.isNumber()) continue;
        SCOPED_TRACE(std::string(setting.name));
        std::vector<SliderId> sliders;
        for (SliderId id : all) {
            // Slider and setting are matched by the MapSettings member they point to, not by name
            // or position.
            if (sliderRow(id).field == std::get<double MapSettings::*>(setting.member)) sliders.push_back(id);
        }
        // Zero would leave a setting without a control; two would let two sliders write the same
        // field.
        ASSERT_EQ(sliders.size(), 1u);
        for (MapKind kind : kAllMapKinds) {
            state().selectKind(kind);
            Slider& slider = panel().slider(sliders[0]);
            // The range is compared under the kinds that show this slider; a hidden one is passed
            // over.
            if (!shown(slider)) continue;
            // The table holds stored units and the slider holds those times the scale: with a
            // scale of 100, a stored height strength of 0.25 stands at 25 on the slider.
            EXPECT_EQ(slider.minimumValue(), setting.panelMin * setting.panelScale);
            EXPECT_EQ(slider.maximumValue(), setting.panelMax * setting.panelScale);
            EXPECT_EQ(slider.currentValue(), state().settings(kind).*std::get<double MapSettings::*>(setting.member) * setting.panelScale);
        }
    }
}

TEST_F(Panel, SliderTextsAtTheEndsOfEachRangeAndAtAHalf) {
    waitForFirstSource();
    struct Case {
        MapKind kind;
        SliderId slider;
        double field;
        const char* text;
    };
    // The third column is in stored units. Percentages are stored as fractions, so 0.05 reads
    // "5%", and the black and white points are stored from 0 to 1 but read on a 0 to 255 scale, so
    // 254/255 reads "254". A blur of 2.5 reads "3 px": a half is rounded up, where rounding to
    // even would give 2.
    const Case cases[] = {
        {MapKind::ao, SliderId::searchRadius, 2, "2 px"},       {MapKind::ao, SliderId::searchRadius, 64, "64 px"},
        {MapKind::ao, SliderId::heightStrength, 0.05, "5%"},    {MapKind::ao, SliderId::heightStrength, 1, "100%"},
        {MapKind::ao, SliderId::aoIntensity, 3, "300%"},        {MapKind::normal, SliderId::slopeStrength, 8, "800%"},
        {MapKind::height, SliderId::blurRadius, 0, "0 px"},     {MapKind::height, SliderId::blurRadius, 2.5, "3 px"},
        {MapKind::height, SliderId::detailScale, 0.2, "20%"},   {MapKind::height, SliderId::blackPoint, 254.0 / 255, "254"},
        {MapKind::height, SliderId::whitePoint, 1.0 / 255, "1"}, {MapKind::height, SliderId::midtoneGamma, 3, "300%"},
        {MapKind::cavity, SliderId::contrast, 0.5, "50%"},      {MapKind::ao, SliderId::searchRadius, 23.7, "24 px"},
    };
    for (const Case& c : cases) {
        state().selectKind(c.kind);
        // Sets the field through the state, since a drag moves in whole pixels and could miss a
        // value such as 2.5 exactly.
        state().setNumber(sliderRow(c.slider).field, c.field);
        EXPECT_EQ(panel().slider(c.slider).valueText(), c.text) << sliderRow(c.slider).label << " " << c.field;
    }
}

TEST_F(Panel, AValueBeyondTheRangeShowsItsTextWithTheThumbAtTheEnd) {
    waitForFirstSource();
    state().setNumber(&MapSettings::searchRadius, 70);
    Slider& slider = panel().slider(SliderId::searchRadius);
    EXPECT_EQ(slider.valueText(), "70 px");
    // The text follows the stored value, but the thumb stops at the right end of the track instead
    // of leaving it.
    EXPECT_DOUBLE_EQ(slider.thumbCentre().x(), slider.trackRect().right());
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 70.0);  // stored unchanged
}

TEST_F(Panel, ATapOnTheTrackStoresTheExactPositionAndReleasesOnce) {
    waitForFirstSource();
    Slider& slider = panel().slider(SliderId::heightStrength);
    QSignalSpy changes(&slider, &Slider::changed);
    QSignalSpy releases(&slider, &Slider::released);
    const QRectF track = slider.trackRect();
    // Rounding to a whole pixel moves the point slightly off a quarter of the track, so the checks
    // below use the position the slider reports and not 25.
    const QPoint at(qRound(track.left() + track.width() * 0.25), qRound(track.center().y()));
    QTest::mouseClick(&slider, Qt::LeftButton, {}, at);
    // Fatal, because the position is read from the first recorded signal below.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(releases.count(), 1);
    const double position = changes.front().front().toDouble();
    // A reported position of 24.6 must be stored as 0.246 and not as 0.25, hence the exact
    // comparison.
    EXPECT_EQ(state().settings(MapKind::ao).heightStrength, position / 100);  // not rounded
    // Dividing by 100 and multiplying again can change the last bit, so this comparison allows for
    // it.
    EXPECT_DOUBLE_EQ(slider.currentValue(), position);  // shown again as field × scale
    EXPECT_TRUE(worker->jobs.empty());  // ao has no map: the release bakes nothing
}

TEST_F(Panel, SliderReleaseAndSwitchToggleRebakeABakedKind) {
    waitForFirstSource();
    // Gives ambient occlusion a map and accounts for the first recorded job; without a map,
    // releasing the slider would bake nothing.
    bake(false);
    Slider& slider = panel().slider(SliderId::searchRadius);
    const QRectF track = slider.trackRect();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(qRound(track.left() + 10), qRound(track.center().y())));
    QTest::mouseMove(&slider, QPoint(qRound(track.left() + 60), qRound(track.center().y())));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(qRound(track.left() + 60), qRound(track.center().y())));
    EXPECT_EQ(worker->jobs.size(), 1u);  // a drag queues nothing by itself
    // The rebake is queued once events run after the release, and the whole drag leads to a single
    // job.
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == 2; }));
    // The job must carry the radius that the state holds after the release, not one passed on the
    // way.
    EXPECT_EQ(readBakeJob(worker->jobs[1]).settings.searchRadius, state().settings(MapKind::ao).searchRadius);
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }));  // a toggle during the bake would bake nothing

    Switch& seamless = panel().optionSwitch(SwitchId::seamless);
    // The switch starts on, so one click turns it off; the state, the switch and the settings of
    // the third job must all show that.
    QTest::mouseClick(&seamless, Qt::LeftButton);
    EXPECT_FALSE(state().settings(MapKind::ao).seamless);
    EXPECT_FALSE(seamless.value());
    ASSERT_TRUE(spinUntil([&] { return worker->jobs.size() == 3; }));
    EXPECT_FALSE(readBakeJob(worker->jobs[2]).settings.seamless);
}

// The window's normal map as a renderer reads it: green above 128 on the
// hill's flank facing the top of the image, mirrored once the switch is on.
TEST_F(Panel, TheHillsNormalMapTurnsFromOpenGlToDirectXGreenWithTheSwitch) {
    constexpr int size = 64;
    waitForFirstSource();
    const QString hill = tempDir.filePath(QStringLiteral("hill.png"));
    // The image is written to the fixture's temporary folder and loaded as a user's file, so it
    // takes the same path as a real texture.
    writeFileBytes(hill, hillPng(size));
    waitFor(state().loadFile(hill));
    ASSERT_EQ(state().sourceName(), "hill.png");
    QTest::mouseClick(&panel().chip(MapKind::normal), Qt::LeftButton);
    QTest::mouseClick(&panel().generateButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !state().busy() && state().hasResult(MapKind::normal); }));

    // Reads the output afresh at each call, because the rebake after the switch replaces the map.
    // Texels are four bytes, with green at offset 1: for x = 32 and y = 10 at size 64 the index is
    // 4 × (10 × 64 + 32) + 1 = 2689. Widening to int makes a failure print a number, not a
    // character.
    const auto flankGreen = [&](fixtures::Side side) {
        const fixtures::Texel t = fixtures::hillFlank(size, side);
        return int{state().output(MapKind::normal).pixels->bytes[4 * (t.y * size + t.x) + 1]};
    };
    // 128 is the middle of the byte range, where the normal leans neither up nor down, so the two
    // flanks must fall on opposite sides of it.
    EXPECT_GT(flankGreen(fixtures::Side::top), 128);
    EXPECT_LT(flankGreen(fixtures::Side::bottom), 128);

    QTest::mouseClick(&panel().optionSwitch(SwitchId::directXGreen), Qt::LeftButton);
    // Not being busy could hold before the rebake has begun, with the old map still in place;
    // bakedWith shows that the new setting went into this result.
    ASSERT_TRUE(spinUntil([&] { return !state().busy() && state().output(MapKind::normal).bakedWith.directXGreen; }));
    EXPECT_LT(flankGreen(fixtures::Side::top), 128);
    EXPECT_GT(flankGreen(fixtures::Side::bottom), 128);
}

TEST_F(Panel, EnabledStatesDuringABake) {
    waitForFirstSource();
    bake(false);
    // Set after the first bake, which has to run to its end to give ambient occlusion a result.
    worker->holdJobs = true;
    // The future is kept so that the end of this bake can be awaited after the release.
    QFuture<void> running = state().generate(true);
    spin(20);
    EXPECT_FALSE(panel().openButton().isEnabled());
    for (QPushButton* example : panel().exampleButtons()) EXPECT_FALSE(example->isEnabled());
    EXPECT_FALSE(panel().generateButton().isEnabled());
    EXPECT_FALSE(panel().generateAllButton().isEnabled());
    EXPECT_TRUE(panel().exportButton().isEnabled());     // ao has a result
    EXPECT_TRUE(panel().exportAllButton().isEnabled());  // and bytes
    // Tiles and presets stay usable during a bake; the buttons that load a source or start a bake
    // do not.
    EXPECT_TRUE(panel().chip(MapKind::cavity).isEnabled());
    EXPECT_TRUE(panel().presetBox().isEnabled());
    EXPECT_TRUE(shown(panel().progress()));
    // Choosing another kind during the bake must update the export button at once, since it
    // depends on the selected kind's result.
    QTest::mouseClick(&panel().chip(MapKind::cavity), Qt::LeftButton);
    EXPECT_FALSE(panel().exportButton().isEnabled());  // cavity has none yet
    // The hold is lifted before the release, so that work the bake hands over later can run
    // through and the wait below can end.
    worker->holdJobs = false;
    worker->release();
    waitFor(running);
    EXPECT_FALSE(shown(panel().progress()));
    EXPECT_TRUE(panel().openButton().isEnabled());
    // Cavity is still selected, and the bake of all maps has now given it a result.
    EXPECT_TRUE(panel().exportButton().isEnabled());
}

TEST_F(Panel, ExampleButtonsLoadUnderTheirNamesAndClearTheMaps) {
    waitForFirstSource();
    bake(false);
    // Checked before the load, so that the disabled button at the end shows that the maps were
    // cleared and not that there were none.
    EXPECT_TRUE(panel().exportAllButton().isEnabled());
    // Fixes which example stands at index 4 before the click relies on it.
    EXPECT_EQ(panel().exampleButtons()[4]->text(), "Fabric height map");
    QTest::mouseClick(panel().exampleButtons()[4], Qt::LeftButton);
    spinUntil([&] { return state().sourceName() == "Example · Fabric height map"; });
    EXPECT_EQ(panel().sourceName().text(), "Example · Fabric height map");
    EXPECT_EQ(panel().sourceInfo().text(), "1024 × 1024 px");
    EXPECT_FALSE(panel().exportAllButton().isEnabled());
}

// A long file name is cut in the middle, so its extension stays readable, and
// never widens the panel: every control stays inside its 320 px.
TEST_F(Panel, ALongSourceNameIsCutInTheMiddleAndNeverWidensThePanel) {
    window.resize(1024, 680);
    waitForFirstSource();
    const QString name = QString(91, u'w') + QStringLiteral(".png");
    ASSERT_EQ(name.size(), 95);
    // The image can be tiny, since the length of the file name is what matters here.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = tempDir.filePath(name);
    ASSERT_TRUE(image.save(path, "PNG"));
    // The answer has to be queued before pickFile() asks for it.
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().pickFile());
    ASSERT_EQ(state().sourceName(), name);
    // Lets the pending layout run, because the label's cut and the widths below depend on it.
    QCoreApplication::processEvents();

    ElidedLabel& label = panel().sourceName();
    // text() keeps the full name, while shownText() holds what is painted, with its middle left
    // out.
    EXPECT_EQ(label.text(), name);
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("w.png"))) << label.shownText().toStdString();
    EXPECT_TRUE(label.shownText().startsWith(u'w'));
    QWidget* viewport = panel().viewport();
    EXPECT_LE(panel().widget()->width(), viewport->width());
    std::vector<QWidget*> controls{&panel().openButton(), &panel().resetButton(), &panel().chip(MapKind::normal),
                                   &panel().chip(MapKind::cavity), &panel().slider(SliderId::searchRadius), &label};
    for (QPushButton* example : panel().exampleButtons()) controls.push_back(example);
    for (QWidget* control : controls) {
        const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
        EXPECT_GE(inViewport.left(), 0) << control->metaObject()->className();
        // QRect::right() is left + width − 1, so a control that fills a viewport 320 px wide ends
        // at 319.
        EXPECT_LE(inViewport.right(), viewport->width() - 1) << control->metaObject()->className();
    }    saveScreenshot("panel-long-source-name.png");
}

// At the window's size the rows of most kinds are taller than the panel, yet
// Generate and Export stay on screen, in their order, without a scroll.
TEST_F(Panel, GenerateAndExportAreInReachWithoutScrolling) {
    waitForFirstSource();
    // Whether the rows overflow depends on the window's height, so the size is made certain first.
    ASSERT_EQ(window.size(), QSize(1280, 800));
    const std::vector<QWidget*> actions{&panel().generateButton(), &panel().generateAllButton(), &panel().exportButton(),
                                        &panel().exportAllButton()};
    for (MapKind kind : kAllMapKinds) {
        SCOPED_TRACE(std::string(name(kind)));
        state().selectKind(kind);
        QCoreApplication::processEvents();
        if (kind != MapKind::ao) {
            EXPECT_GT(panel().widget()->height(), panel().viewport()->height());  // the rows do scroll
        }
        EXPECT_EQ(panel().verticalScrollBar()->value(), 0);
        // Lies above and to the left of every point in the panel, so the first button passes the
        // order check.
        QPoint before(-1, -1);
        for (QWidget* button : actions) {
            // Mapped to the panel and not to its viewport, because the pinned section stays put
            // while the rows scroll.
            const QRect inPanel(button->mapTo(&panel(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(QRect(QPoint(0, 0), panel().size()).contains(inPanel)) << button->metaObject()->className();
            EXPECT_TRUE(button->isVisible());
            // Generate, Generate all maps, Export, Export all maps: in reading order, two to a row.
            EXPECT_TRUE(inPanel.top() > before.y() || (inPanel.top() == before.y() && inPanel.left() > before.x()));
            before = inPanel.topLeft();
        }
        // Scrolled to the end, the last rows show above the section, not under it.
        panel().verticalScrollBar()->setValue(panel().verticalScrollBar()->maximum());
        const QWidget& last = panel().optionSwitch(SwitchId::invertHeight);
        // Compares the bottom edge of the last row with the top of the pinned section, both in the
        // panel's coordinates.
        EXPECT_LE(last.mapTo(&panel(), QPoint(0, last.height())).y(), panel().generateSection().y());
        // Back to the top, since the next kind is checked for a scroll position of 0.
        panel().verticalScrollBar()->setValue(0);
    }
    // A press on the pinned button bakes, as before.
    state().selectKind(MapKind::ao);
    QTest::mouseClick(&panel().generateButton(), Qt::LeftButton);
    // The bake has to begin within the click itself, as no events are run in between.
    EXPECT_TRUE(state().busy());
    ASSERT_TRUE(spinUntil([&] { return !state().busy(); }));
    // The pinned buttons line up with the rows' buttons.
    EXPECT_EQ(panel().generateAllButton().mapTo(&panel(), QPoint(panel().generateAllButton().width(), 0)).x(),
              panel().openButton().mapTo(&panel(), QPoint(panel().openButton().width(), 0)).x());
    // The pair above compares right edges; this one compares left edges.
    EXPECT_EQ(panel().generateButton().mapTo(&panel(), QPoint(0, 0)).x(), panel().openButton().mapTo(&panel(), QPoint(0, 0)).x());
    spin(300);
    saveScreenshot("panel-generate-pinned.png");
}

// Without a scroll every kind's first three sliders show at the window's
// first size and its first two rows at its smallest, with Generate and
// Export pinned below them at both.
TEST_F(Panel, TheFirstSettingRowsOfEveryKindAreInReachAtBothWindowSizes) {
    // The menu bar takes height from the page, so without it the rows would have more room here
    // than in the real window.
    buildMenuBar(window, page());  // the room the real window gives the page
    waitForFirstSource();
    struct Size {
        QSize window;
        int rows;
        const char* shot;
    };
    for (const Size& size : {Size{QSize(1280, 800), 3, "panel-1280x800"}, Size{QSize(1024, 680), 2, "panel-1024x680"}}) {
        window.resize(size.window);
        for (MapKind kind : kAllMapKinds) {
            SCOPED_TRACE(std::string(name(kind)) + " at " + std::to_string(size.window.width()));
            state().selectKind(kind);
            QCoreApplication::processEvents();
            ASSERT_EQ(panel().verticalScrollBar()->value(), 0);
            // The kind's rows: three sliders at the larger size; at the smaller,
            // its first two rows, the normal map's switch among them.
            std::vector<const QWidget*> rows;
            // This finds the sliders of all kinds, hidden ones included, so visibility picks out
            // those of the selected kind.
            for (const Slider* slider : panel().widget()->findChildren<Slider*>()) {
                if (slider->isVisible()) rows.push_back(slider);
            }
            if (kind == MapKind::normal && size.rows == 2) rows.push_back(&panel().optionSwitch(SwitchId::directXGreen));
            // findChildren follows the object tree, not the screen, so the rows are put in order
            // from top to bottom before the first ones are taken.
            std::sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
            // Fatal, because the loop below indexes this many rows.
            ASSERT_GE(rows.size(), static_cast<std::size_t>(size.rows));
            const QRect viewport = panel().viewport()->rect();
            for (int row = 0; row < size.rows; ++row) {
                const QWidget& shown = *rows[static_cast<std::size_t>(row)];
                const QRect inViewport(shown.mapTo(panel().viewport(), QPoint(0, 0)), shown.size());
                // The whole rectangle has to fit, so a row cut off at the lower edge fails.
                EXPECT_TRUE(viewport.contains(inViewport)) << "row " << row << " ends at " << inViewport.bottom()
                                                           << ", the rows' view at " << viewport.bottom();
            }
            EXPECT_TRUE(panel().generateSectionPinned());
            // Two to a row, each button is tall enough for its text (wrapped at a long kind name).
            for (const QPushButton* button : {&panel().generateButton(), &panel().generateAllButton(), &panel().exportButton(),
                                              &panel().exportAllButton()}) {
                // heightForWidth() gives the height the text needs at the button's present width;
                // more than the actual height would mean cut-off text.
                EXPECT_LE(button->heightForWidth(button->width()), button->height()) << button->text().toStdString();
            }
            if (kind == MapKind::normal || kind == MapKind::ao) {
                spin(100);
                saveScreenshot(QString::fromUtf8(size.shot) + u'-' + toQString(name(kind)) + QStringLiteral(".png"));
            }
        }
    }
}

TEST_F(Panel, PresetsAreChosenByTheirTextAndTheEntryStays) {
    waitForFirstSource();
    QComboBox& presets = panel().presetBox();
    EXPECT_EQ(presets.currentText(), "Custom");
    ASSERT_EQ(presets.count(), 6);
    // QComboBox sends activated for a user's choice but not for setCurrentIndex(), so the test
    // changes the entry and then sends the signal itself.
    presets.setCurrentIndex(4);
    emit presets.activated(4);  // what a user's choice sends
    EXPECT_EQ(state().settings(MapKind::ao).searchRadius, 18.0);  // "Stone / brick"
    spin(300);
    // Both the selected kind and its settings change here, and neither may put the box back to
    // "Custom".
    state().selectKind(MapKind::height);
    state().resetKind();
    EXPECT_EQ(presets.currentText(), "Stone / brick");  // kind changes, resets and rebuilds leave it
    QTest::mouseClick(&panel().resetButton(), Qt::LeftButton);
    EXPECT_EQ(state().status(), "Defaults restored for Height map.");
    presets.setCurrentIndex(0);
    // The status line serves as the witness: had "Custom" been applied as a preset, a new message
    // would be expected here.
    const QString status = state().status();
    emit presets.activated(0);
    EXPECT_EQ(state().status(), status);  // "Custom" changes nothing
}

// Scrolling the panel over the drop-down must not choose a preset (and bake).
TEST_F(Panel, TheWheelOverTheUnfocusedPresetBoxScrollsInsteadOfChoosing) {
    waitForFirstSource();
    QComboBox& presets = panel().presetBox();
    const QString status = state().status();
    const QPoint centre = presets.rect().center();
    // An angle delta of −120 is one notch of an ordinary wheel, turned towards the user; on a
    // plain combo box that would move to the next entry.
    QWheelEvent down(centre, presets.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Sent straight to the box without giving it focus first, which is the case under test.
    QCoreApplication::sendEvent(&presets, &down);
    spin(50);
    EXPECT_EQ(presets.currentText(), "Custom");
    // The entry, the settings, the status and the job list are all checked, so a choice made and
    // then undone on screen would still be noticed.
    EXPECT_EQ(state().settings(MapKind::ao), MapSettings::defaults(MapKind::ao));
    EXPECT_EQ(state().status(), status);
    EXPECT_TRUE(worker->jobs.empty());
}

TEST_F(Panel, TheHistogramRepaintsOnlyForANewSource) {
    waitForFirstSource();
    state().selectKind(MapKind::height);
    HistogramView& bars = panel().histogram();
    // Loading the source and selecting the kind may already have asked for repaints, so what
    // counts is the difference from here on.
    const int before = bars.repaintRequests();
    for (double radius : {3.0, 4.0, 5.0}) state().setNumber(&MapSettings::blurRadius, radius);  // rebuilds
    EXPECT_EQ(bars.repaintRequests(), before);
    waitFor(state().loadAsset("assets/examples/2d/noise_heightmap.png", "Example · Noise height map"));
    // Exactly one more: a new source must repaint the bars, and must not do so twice.
    EXPECT_EQ(bars.repaintRequests(), before + 1);
    EXPECT_EQ(bars.bins(), state().histogram());
}

TEST_F(Panel, ATileTapShowsTheMapOnlyWhenThereIsOne) {
    waitForFirstSource();
    QTest::mouseClick(&panel().chip(MapKind::normal), Qt::LeftButton);
    EXPECT_EQ(state().view(), StageView::source);
    EXPECT_TRUE(panel().chip(MapKind::normal).isSelected());
    // Selected and ready are separate: the tile is chosen at once but becomes ready when its map
    // exists.
    EXPECT_FALSE(panel().chip(MapKind::normal).isReady());
    bake(false);
    EXPECT_TRUE(panel().chip(MapKind::normal).isReady());
    // Goes back to the source first, so that the click below has to be what brings up the map.
    state().setView(StageView::source);
    QTest::mouseClick(&panel().chip(MapKind::normal), Qt::LeftButton);
    EXPECT_EQ(state().view(), StageView::map);
}

}  // namespace
}  // namespace corvane::test
