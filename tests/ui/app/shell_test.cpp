/*
 * Drives the page through loading, baking, exporting and resizing, and checks what the header's
 * pill, the footer's texts and the panel's progress bar then show. Each test waits for the first
 * source before it reads anything, so the starting texts are known. Most then act through the
 * shared page state and read the widgets that follow it. Answers for file dialogs are queued
 * before the call that asks for them, and the event loop is spun where layout or drawing has to
 * catch up before a check.
 */
#include "tests/support/test_images.h"
#include "tests/ui/app/page_fixture.h"

#include "ui/controls/elided_label.h"
#include "ui/shell/footer_bar.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/pill.h"
#include "ui/panel/settings_panel.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QProgressBar>

#include <iostream>
#include <vector>

namespace corvane::test {
namespace {

class Shell : public PageTest {};

TEST_F(Shell, StatusPillFollowsBusyAndTheSelectedKindOnly) {
    waitForFirstSource();
    const Pill& pill = page().header().statusPill();
    EXPECT_EQ(pill.text(), "Ready");
    EXPECT_EQ(pill.dot(), theme::colour(theme::success));

    // Held jobs end only through release(), so the busy text can be read before the bake is over.
    worker->holdJobs = true;
    QFuture<void> bakeAll = state().generate(true);
    EXPECT_EQ(pill.text(), "Baking…");
    EXPECT_EQ(pill.dot(), theme::colour(theme::accent));
    while (!bakeAll.isFinished()) {
        worker->release();
        spin(5);
        // The future may finish during the spin, and the pill may then already say Ready, so the
        // text is checked only while the bake is still running.
        if (!bakeAll.isFinished()) {
            ASSERT_EQ(pill.text(), "Baking…");  // until the last kind ends
        }
    }
    spin(10);
    EXPECT_EQ(pill.text(), "Ready · AO baked");
    // All kinds were baked above, so selecting another one changes only the name in the pill, at
    // once and without a new bake.
    state().selectKind(MapKind::cavity);
    EXPECT_EQ(pill.text(), "Ready · Cavity baked");
    state().selectKind(MapKind::roughness);
    EXPECT_EQ(pill.text(), "Ready · Rough baked");

    waitFor(state().loadAsset("assets/examples/2d/brick_heightmap.png", "Example · Brick height map"));
    EXPECT_EQ(pill.text(), "Ready");  // a new source has no maps
}

TEST_F(Shell, AnExportShowsTheFileItWritesInThePillAndWhatIsDoneOnTheBar) {
    waitForFirstSource();
    bake(true);
    const Pill& pill = page().header().statusPill();
    const QProgressBar& bar = page().panel().progress();
    struct Look {
        QString pill;
        int value;
        int maximum;
        bool barShown;
        bool operator==(const Look&) const = default;
    };
    std::vector<Look> looks;  // after each rebuild the export asks for; a hidden bar's numbers do not count
    QObject::connect(&state(), &StudioPageState::changed, [&] {
        // isVisibleTo asks whether the bar is shown within the page, whatever the state of the
        // window around it. A hidden bar is recorded as 0 of 0, so numbers left over in it cannot
        // fail the comparison.
        const bool shown = bar.isVisibleTo(&page());
        looks.push_back({pill.text(), shown ? bar.value() : 0, shown ? bar.maximum() : 0, shown});
    });
    dialogs->folderAnswers.push_back(ScriptedDialogs::chosen(tempDir.path()));
    waitFor(state().exportAll());
    std::vector<Look> expected;
    // The pill counts the file being written and the bar the files already done, so they differ by
    // one: the first look is "Exporting 1/6…" with the bar at 0, the last "Exporting 6/6…" with
    // the bar at 5.
    for (int written = 0; written < 6; ++written) {
        expected.push_back({QStringLiteral("Exporting %1/6…").arg(written + 1), written, 6, true});
    }
    // Six looks while writing and one at the end. This is fatal because the loop below indexes
    // both lists by the same number, and expected reaches seven only with the next line.
    ASSERT_EQ(looks.size(), 7u);
    expected.push_back({"Ready · AO baked", 0, 0, false});
    for (std::size_t i = 0; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i], expected[i]) << i << ": " << looks[i].pill.toStdString() << ", " << looks[i].value << " of "
                                         << looks[i].maximum << (looks[i].barShown ? ", shown" : ", hidden");
    }
    EXPECT_EQ(pill.dot(), theme::colour(theme::success));
}

TEST_F(Shell, FooterShowsTheStatusOnOneLineAndKeepsTheVersionInView) {
    waitForFirstSource();
    const ElidedLabel& status = page().footer().statusLine();
    EXPECT_EQ(status.text(), "Texture loaded. Ready to generate.");
    EXPECT_FALSE(status.isElided());

    window.resize(1024, 680);
    const QString longName = QString(300, u'x') + ".png";
    const QString path = tempDir.filePath(longName);
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));  // missing file: a long failure text
    waitFor(state().pickFile());
    spin(50);
    EXPECT_TRUE(status.text().startsWith("Could not load xxxx"));
    // text() keeps the whole message while shownText() is the cut one, so the start is checked on
    // the first and the ellipsis on the second.
    EXPECT_TRUE(status.isElided());
    EXPECT_TRUE(status.shownText().endsWith(u'…'));
    EXPECT_EQ(status.height(), status.fontMetrics().height());  // one line
    const QWidget& version = page().footer().versionText();
    // The platform this build runs on, not the ones it may be built for elsewhere.
    EXPECT_EQ(qobject_cast<const QLabel*>(&version)->text(), QStringLiteral("Corvane 1.0 · Linux"));
    EXPECT_TRUE(version.isVisible());
    EXPECT_LE(version.geometry().right(), page().footer().width());
    // At least its hinted width means the long status beside it did not squeeze the version text.
    EXPECT_GE(version.width(), version.sizeHint().width());
}

// A settings file's value of most of a megabyte was echoed whole into the
// status, and the footer measured all of it (its thread busy for a minute).
TEST_F(Shell, AHugeValueInASettingsFileGivesAShortStatusAndTheFooterCutsAnyText) {
    waitForFirstSource();
    const QString path = tempDir.filePath("big.corvane.json");
    // The raw string stops inside the value, right after {x}. The 900000 letters carry the value
    // on, and the last piece closes the string, the export object and the file, so the JSON is
    // well formed and only the placeholder is wrong.
    writeFileBytes(path, R"({"format": "corvane-recipe", "version": 1, "export": {"namePattern": "{x})" + QByteArray(900000, 'n') + "\"}}");
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(path));
    waitFor(state().openSettings());
    // The quoted value is cut to 40 characters, the 3 of {x} and 37 letters, and then the
    // ellipsis.
    EXPECT_EQ(state().status(), "Could not open settings big.corvane.json: export.namePattern: unknown placeholder in '{x}" +
                                    QString(37, u'n') + "…' (placeholders: {source}, {map}, {suffix})");

    ElidedLabel label;
    label.resize(400, 20);
    // 10 << 20 is 10485760 characters. At even one pixel each the full text would be over ten
    // million wide, so a hint below 100000 shows that it does not grow with the text.
    label.setText(QString(10 << 20, u'x'));
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownText().endsWith(u'…'));
    EXPECT_LT(label.sizeHint().width(), 100000);
}

TEST_F(Shell, ANarrowWindowCutsOnlyTheTitleBlock) {
    waitForFirstSource();
    HeaderBar& header = page().header();
    EXPECT_FALSE(header.subtitle().isElided());
    // Both minimum widths are lifted first, as a widget is not resized below its minimum and the
    // window might otherwise stay too wide to cut anything.
    header.setMinimumWidth(0);
    window.setMinimumSize(0, 0);
    window.resize(560, 680);
    spin(50);
    EXPECT_TRUE(header.subtitle().isElided());
    EXPECT_GE(header.statusPill().width(), header.statusPill().sizeHint().width());
}

// Pictures of the whole window in each view, kept as test artefacts to look at.
TEST_F(Shell, WindowInTheSourceMapAndLitViews) {
    waitForFirstSource();
    spin(300);  // let the stage prepare its picture
    QStringList paths{saveScreenshot("window-first-example.png")};
    bake(true);
    state().selectKind(MapKind::normal);
    spin(300);
    paths << saveScreenshot("window-map-normal.png");
    state().setView(StageView::lit);
    spin(500);
    paths << saveScreenshot("window-lit.png");
    for (const QString& path : paths) {
        std::cout << "screenshot: " << path.toStdString() << "\n";
        // A null image means the file is missing or cannot be decoded, so this checks that the
        // picture was really written, not how it looks.
        EXPECT_FALSE(QImage(path).isNull());
    }
}

}  // namespace
}  // namespace corvane::test
