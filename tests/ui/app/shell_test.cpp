#include "tests/ui/app/page_fixture.h"

#include "ui/elided_label.h"
#include "ui/footer_bar.h"
#include "ui/header_bar.h"
#include "ui/pill.h"
#include "ui/theme.h"

#include <iostream>

namespace corvane::test {
namespace {

class Shell : public PageTest {};

TEST_F(Shell, StatusPillFollowsBusyAndTheSelectedKindOnly) {
    waitForFirstSource();
    const Pill& pill = page().header().statusPill();
    EXPECT_EQ(pill.text(), "Ready");
    EXPECT_EQ(pill.dot(), theme::colour(theme::success));

    worker->holdJobs = true;
    QFuture<void> bakeAll = state().generate(true);
    EXPECT_EQ(pill.text(), "Baking…");
    EXPECT_EQ(pill.dot(), theme::colour(theme::accent));
    while (!bakeAll.isFinished()) {
        worker->release();
        spin(5);
        if (!bakeAll.isFinished()) {
            ASSERT_EQ(pill.text(), "Baking…");  // until the last kind ends
        }
    }
    spin(10);
    EXPECT_EQ(pill.text(), "Ready · AO baked");
    state().selectKind(MapKind::cavity);
    EXPECT_EQ(pill.text(), "Ready · Cavity baked");
    state().selectKind(MapKind::roughness);
    EXPECT_EQ(pill.text(), "Ready · Rough baked");

    waitFor(state().loadAsset("assets/examples/2d/brick_heightmap.png", "Example · Brick height map"));
    EXPECT_EQ(pill.text(), "Ready");  // a new source has no maps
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
    EXPECT_TRUE(status.isElided());
    EXPECT_TRUE(status.shownText().endsWith(u'…'));
    EXPECT_EQ(status.height(), status.fontMetrics().height());  // one line
    const QWidget& version = page().footer().versionText();
    EXPECT_TRUE(version.isVisible());
    EXPECT_LE(version.geometry().right(), page().footer().width());
    EXPECT_GE(version.width(), version.sizeHint().width());
}

TEST_F(Shell, ANarrowWindowCutsOnlyTheTitleBlock) {
    waitForFirstSource();
    HeaderBar& header = page().header();
    EXPECT_FALSE(header.subtitle().isElided());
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
        EXPECT_FALSE(QImage(path).isNull());
    }
}

}  // namespace
}  // namespace corvane::test
