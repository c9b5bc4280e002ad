// Every way a texture comes into the window besides "Open texture…": a
// drop, a paste, the recent-files menu and the files the program is started
// with. Each is a load like the dialog's: its status texts, its failures, and
// no new source while a bake runs.

#include "tests/support/openexr_files.h"
#include "tests/support/test_images.h"
#include "tests/ui/app/page_fixture.h"

#include "ui/shell/drop_hint.h"
#include "ui/shell/menu_bar.h"
#include "ui/shell/page_actions.h"
#include "ui/shell/recent_files.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_surface.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>

namespace corvane::test {
namespace {

// Feeds textures to the page by each route, as drag events sent to the stage, clipboard data,
// triggered menu entries or start-up paths, and reads the outcome from the page state's source
// name, size and status. Loads finish later, so a test starts one, waits with settle or waitFor,
// and only then looks. Bakes are frozen with holdABake and must be ended with letTheBakeEnd,
// between which new sources have to be refused. RecentMenu adds a settings file and the menu fed
// from it, while StartFiles replaces the window's page with one given files at construction.
class LoadRoutes : public PageTest {
protected:
    /// A PNG of `size` in the temporary folder, its pixels all `colour`.
    QString imageFile(const QString& name, QSize size = QSize(32, 16), QColor colour = QColor(200, 40, 90)) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(colour);
        const QString path = tempDir.filePath(name);
        writeFileBytes(path, encodeWithQt(image));
        return path;
    }
    QString textFile(const QString& name) {
        const QString path = tempDir.filePath(name);
        // The bytes are no image whatever extension `name` has, so the same helper makes a plain
        // text file and a false PNG.
        writeFileBytes(path, "not an image\n");
        return path;
    }

    // The caller keeps the data, and the events carry only a pointer to it, so it has to outlive
    // each dragOver and drop it is used in.
    static std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        // Only names beginning with "http" are parsed as URLs. fromLocalFile escapes the rest, so
        // a literal "%20" in a file name stays those three characters and does not turn into a
        // space.
        for (const QString& path : paths) urls << (path.startsWith("http") ? QUrl(path) : QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    /// Drags `data` over the stage (a child of the page, as a user's drop
    /// lands on whatever is under the pointer): the enter and the move that
    /// follows it, as Qt sends them; answers whether a drop would be taken.
    bool dragOver(const QMimeData& data) {
        QWidget& target = page().stage().surface();
        QDragEnterEvent enter(target.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        // A widget that refused the enter gets no moves from Qt, so none is sent here. An accepted
        // enter is not enough either: the answer is that of the move, the last word before a drop.
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(target.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        return move.isAccepted();
    }
    void dragAway() {
        QDragLeaveEvent leave;
        QApplication::sendEvent(&page().stage().surface(), &leave);
    }
    bool drop(const QMimeData& data) {
        QWidget& target = page().stage().surface();
        // Drop events start out ignored, so the result is true only when a handler accepted this
        // one. Qt delivers a drop to the widget that took the enter, so for a successful drop
        // dragOver has to come first.
        QDropEvent dropped(QPointF(target.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropped);
        return dropped.isAccepted();
    }

    /// Waits until no load is under way.
    void settle() {
        // Success and failure both replace the "Loading " text, so its absence marks the end of
        // either. Call this only once the route has put that text up: with any other status it
        // returns after a short spin, without having waited for a load.
        ASSERT_TRUE(spinUntil([&] { return !state().status().startsWith("Loading "); }, 20000)) << state().status().toStdString();
        spin(20);
    }

    void holdABake() {
        // The flag is set before the bake is asked for, so the worker keeps the job and the page
        // stays busy for as long as the test needs.
        worker->holdJobs = true;
        bakeInFlight = state().generate(false);
        ASSERT_TRUE(state().busy());
    }
    void letTheBakeEnd() {
        // Holding is switched off first, so later jobs run normally, then the kept job is let go.
        // Only after that can the wait for its future end.
        worker->holdJobs = false;
        worker->release();
        waitFor(bakeInFlight);
    }

    // Carries the held bake from holdABake to letTheBakeEnd, which waits on it so that no bake is
    // left running behind the test's next step.
    QFuture<void> bakeInFlight;
};

TEST_F(LoadRoutes, ADropLoadsTheFirstFileLikeTheOpenDialog) {
    waitForFirstSource();
    const QString bricks = imageFile("bricks.png", QSize(40, 20));
    const QString moss = imageFile("moss.png");
    const QString notes = textFile("notes.txt");
    QDir(tempDir.path()).mkdir("folder");
    // A space, an ampersand, brackets, a non-ASCII letter and a literal "%20" in one name: a path
    // that was decoded twice, or not at all, would no longer find the file.
    const QString oddName = imageFile(QString::fromUtf8("ä & [x] %20.png"));
    struct Row {
        const char* what;
        QStringList files;
        QString source;   // the source name afterwards
        QString status;   // how the status begins
        QString ending;   // and ends
    };
    // The status is checked at both ends. For a single file the ending "generate." proves that no
    // remark on ignored files follows; for three files the remark must count the 2 left over.
    const Row rows[] = {
        {"one image", {bricks}, "bricks.png", "Texture loaded. Ready to generate.", "generate."},
        {"three files", {moss, notes, bricks}, "moss.png", "Texture loaded. Ready to generate.",
         "2 more files were ignored: one texture opens at a time."},
        {"a name with odd characters", {oddName}, "ä & [x] %20.png", "Texture loaded. Ready to generate.", "generate."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStringList statuses;
        // The "Loading …" text is gone by the time settle returns, so each change of status is
        // recorded as it happens.
        const QMetaObject::Connection watch =
            QObject::connect(&state(), &StudioPageState::changed, [&] { statuses << state().status(); });
        const auto data = filesData(row.files);
        ASSERT_TRUE(dragOver(*data));
        EXPECT_TRUE(page().dropHint().isVisible());
        EXPECT_EQ(page().dropHint().text(), "Drop to open " + QFileInfo(row.files.front()).fileName());
        ASSERT_TRUE(drop(*data));
        EXPECT_FALSE(page().dropHint().isVisible());
        settle();
        // The lambda refers to `statuses`, which dies with this turn of the loop; left connected,
        // the next row's load would write to a destroyed list.
        QObject::disconnect(watch);
        EXPECT_TRUE(statuses.contains("Loading " + QFileInfo(row.files.front()).fileName() + "…")) << statuses.join(" | ").toStdString();
        EXPECT_EQ(state().sourceName(), row.source);
        EXPECT_TRUE(state().status().startsWith(row.status)) << state().status().toStdString();
        EXPECT_TRUE(state().status().endsWith(row.ending)) << state().status().toStdString();
    }
}

// What the codec would not read is said while the drag lasts, and the drop is refused.
TEST_F(LoadRoutes, ADragOfAFileThatCannotOpenSaysSoAndIsRefused) {
    waitForFirstSource();
    const QString notes = textFile("notes.txt");
    const QString textAsPng = textFile("notes.png");  // the name alone does not make an image
    QDir(tempDir.path()).mkdir("folder");
    const QString bricks = imageFile("bricks.png");
    // The first file alone decides: in the third case it is missing, and the readable bricks.png
    // behind it does not rescue the drag.
    const QStringList firsts[] = {{notes}, {textAsPng}, {tempDir.filePath("gone.png"), bricks}, {tempDir.path() + "/folder"}};
    for (const QStringList& files : firsts) {
        SCOPED_TRACE(files.front().toStdString());
        const auto data = filesData(files);
        EXPECT_FALSE(dragOver(*data));
        EXPECT_TRUE(page().dropHint().isVisible());
        EXPECT_EQ(page().dropHint().text(), "Cannot open " + QFileInfo(files.front()).fileName());
        dragAway();
        EXPECT_FALSE(page().dropHint().isVisible());
        // Tried even though the drag was refused, and followed by a short spin, so that a load
        // started by mistake would have time to change the source name.
        EXPECT_FALSE(drop(*data));
        spin(20);
        EXPECT_EQ(state().sourceName(), "Example · brick colour");
    }
}

// An OpenEXR header claiming a window its few bytes cannot hold: the
// library read past its buffer and took the window down with it.
TEST_F(LoadRoutes, ADroppedOpenExrClaimingMorePixelsThanItHoldsIsRefusedAndTheWindowSaysWhy) {
    waitForFirstSource();
    const QString wide = tempDir.filePath("wide.exr");
    const QByteArray bytes = exrClaimingWindow(2, 9, 65537, 9);
    writeFileBytes(wide, bytes);
    const auto data = filesData({wide});
    // The drag is accepted, since the check made while hovering does not catch this file. Its
    // failure surfaces only in the load, which must report it in the status and leave the example
    // in place.
    ASSERT_TRUE(dragOver(*data));
    ASSERT_TRUE(drop(*data));
    settle();
    EXPECT_EQ(state().status(), QStringLiteral("Could not load wide.exr: truncated or corrupt image (an OpenEXR data window of "
                                               "65537 × 9 px in a file of %1 bytes)").arg(bytes.size()));
    EXPECT_EQ(state().sourceName(), "Example · brick colour");
    EXPECT_TRUE(page().isVisible());
}

TEST_F(LoadRoutes, ADropIsRefusedWhileABakeRunsAndWithoutALocalFile) {
    waitForFirstSource();
    const QString bricks = imageFile("bricks.png");
    EXPECT_FALSE(dragOver(*filesData({"https://example.com/bricks.png"})));
    auto text = std::make_unique<QMimeData>();
    text->setText("bricks");
    EXPECT_FALSE(dragOver(*text));

    holdABake();
    const auto data = filesData({bricks});
    // Unlike an unreadable file, a drag during a bake gets no hint at all. The same data is
    // accepted once the bake has ended, so the refusal came from the bake and not from the file.
    EXPECT_FALSE(dragOver(*data));
    EXPECT_FALSE(page().dropHint().isVisible());
    EXPECT_FALSE(drop(*data));
    spin(50);
    EXPECT_EQ(state().sourceName(), "Example · brick colour");
    letTheBakeEnd();
    EXPECT_TRUE(dragOver(*data));
}

TEST_F(LoadRoutes, PasteTakesImageDataOrAFileAndIsOffOtherwise) {
    buildMenuBar(window, page());
    waitForFirstSource();
    QAction& paste = *page().actions().paste;
    QClipboard& clipboard = *QGuiApplication::clipboard();
    const auto offer = [&](std::unique_ptr<QMimeData> data) {
        // The clipboard takes ownership of the data, hence release(). The spin lets its change
        // signal reach the page before the Paste action's state is read.
        clipboard.setMimeData(data.release());
        spin(20);
    };

    auto words = std::make_unique<QMimeData>();
    words->setText("no picture here");
    offer(std::move(words));
    EXPECT_FALSE(paste.isEnabled());

    // Image data: its own pixels under "Pasted image", premultiplied exactly.
    QImage picture(3, 2, QImage::Format_ARGB32);
    // Alpha 152 scales each channel by 152/255 with rounding: 229 gives 136.5 and so 137, 10 gives
    // 5.96 and so 6, 255 gives 152. Cutting off the fraction would give 136 and 5, which the check
    // below would catch.
    picture.fill(qRgba(229, 10, 255, 152));
    auto image = std::make_unique<QMimeData>();
    image->setImageData(picture);
    offer(std::move(image));
    ASSERT_TRUE(paste.isEnabled());
    paste.trigger();
    settle();
    EXPECT_EQ(state().sourceName(), "Pasted image");
    EXPECT_EQ(state().sourceInfo(), "3 × 2 px");
    const Bytes& rgba = state().source()->rgba;
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.data(), rgba.data() + 4), (std::vector<std::uint8_t>{137, 6, 152, 152}));

    // A copied file is loaded as that file, by the platform's paste key.
    offer(filesData({imageFile("tiles.png")}));
    ASSERT_TRUE(paste.isEnabled());
    // Shortcuts answer only in the active window, so the key press has to wait for activation.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence::Paste);
    settle();
    EXPECT_EQ(state().sourceName(), "tiles.png");

    holdABake();
    // The clipboard still holds the copied file here, so it is the bake alone that turns Paste
    // off, and its end that turns it on again.
    EXPECT_FALSE(paste.isEnabled());
    letTheBakeEnd();
    EXPECT_TRUE(paste.isEnabled());
    // The clipboard is shared by the whole process and outlives the fixture, so it is emptied for
    // the tests that follow.
    clipboard.clear();
}

class RecentMenu : public LoadRoutes {
protected:
    RecentMenu() : settingsFile(tempDir.filePath("settings.ini")) {}

    // A fresh object on the same file at each call, which lets a test read the list as the next
    // run would.
    std::unique_ptr<QSettings> settings() { return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat); }

    void SetUp() override {
        store = settings();
        // The list is created before the menu that shows it and before the first source arrives.
        // The example's load therefore happens while the list exists, and the tests can show that
        // it is not recorded.
        recent = new RecentFiles(*store, state(), &page());
        buildMenuBar(window, page(), recent);
        waitForFirstSource();
    }

    QMenu* menu() {
        for (QAction* top : window.menuBar()->actions()) {
            for (QAction* entry : top->menu()->actions()) {
                if (entry->menu() && entry->text() == "Open &Recent") return entry->menu();
            }
        }
        return nullptr;
    }
    // Each entry by its tooltip: a file's whole path, else its text.
    QStringList entries() {
        QStringList texts;
        for (QAction* entry : menu()->actions()) {
            if (!entry->isSeparator()) texts << entry->toolTip();
        }
        return texts;
    }
    // Looks up by tooltip because a file's visible text is shortened. "Clear menu" is found the
    // same way, as an action without a tooltip of its own answers with its text.
    QAction* entry(const QString& text) {
        for (QAction* action : menu()->actions()) {
            if (action->toolTip() == text) return action;
        }
        return nullptr;
    }

    QString settingsFile;
    std::unique_ptr<QSettings> store;
    RecentFiles* recent = nullptr;
};

TEST_F(RecentMenu, ListsTheLastTenFilesNewestFirstKeptBetweenRuns) {
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(entries(), QStringList{"Clear menu"});  // examples are no files
    // With no file to offer, the submenu itself is greyed out, although it still contains the
    // Clear entry.
    EXPECT_FALSE(menu()->menuAction()->isEnabled());

    QStringList opened;
    // Twelve files against a limit of ten, so the two oldest have to fall off the end.
    for (int i = 0; i < 12; ++i) {
        opened << imageFile(QStringLiteral("t%1.png").arg(i));
        dialogs->openAnswers.push_back(ScriptedDialogs::chosen(opened.back()));
        waitFor(state().pickFile());
    }
    // Again an earlier one: it moves to the top rather than showing twice.
    waitFor(state().loadFile(opened[5]));
    QStringList expected{QDir::toNativeSeparators(opened[5])};
    // After t5 come t11 down to t6, then t4, t3 and t2, which makes ten; t0 and t1 are gone.
    // Skipping 5 keeps the moved file from being expected twice.
    for (int i = 11; expected.size() < 10; --i) {
        if (i != 5) expected << QDir::toNativeSeparators(opened[i]);
    }
    EXPECT_EQ(entries(), expected + QStringList{"Clear menu"});

    // Pastes are no files either.
    QImage picture(2, 2, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    waitFor(state().loadImage(picture, "Pasted image"));
    // Ten files and the Clear entry, as before the paste; separators are not counted.
    EXPECT_EQ(entries().size(), 11);

    // The next run reads the same list.
    auto again = settings();
    // Built from the settings alone, with no menu. Its paths are absolute with forward slashes,
    // whereas the menu's tooltips use the platform's separators.
    EXPECT_EQ(RecentFiles(*again, state()).paths().mid(0, 2), (QStringList{QFileInfo(opened[5]).absoluteFilePath(), QFileInfo(opened[11]).absoluteFilePath()}));
}

// The name a user looks for comes first, the folder after it, short.
TEST(RecentEntryText, NameFirstThenTheFolderFromHome) {
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/ann");
    const QString longFolder = QStringLiteral("/srv/") + QString(60, u'x') + QStringLiteral("/end");
    // "/home/ann" is also the beginning of "/home/annex", so a plain prefix test would wrongly
    // give "~ex" there. In the last case a folder of 69 characters keeps its first 23 and last 23
    // around the ellipsis, so both the root and the innermost folder stay readable.
    const std::pair<QString, QString> cases[] = {
        {"/home/ann/textures/brick.png", "brick.png — ~/textures"},
        {"/home/ann/brick.png", "brick.png — ~"},
        {"/home/annex/brick.png", "brick.png — /home/annex"},  // not under the home folder
        {"/srv/maps/a & b.png", "a & b.png — /srv/maps"},
        {longFolder + "/c.png", "c.png — /srv/" + QString(18, u'x') + "…" + QString(19, u'x') + "/end"},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(recentEntryText(path), text) << path.toStdString();
    // The environment belongs to the whole process, so the home folder is put back for the tests
    // that follow.
    qputenv("HOME", oldHome);
}

TEST_F(RecentMenu, EntriesShowTheNameAndKeepTheWholePathAsTheirTooltip) {
    const QString file = imageFile("shown.png");
    waitFor(state().loadFile(file));
    // QMenu sends this signal just before it pops up. The tests never open the menu, so they send
    // it themselves to have the entries brought up to date.
    emit menu()->aboutToShow();
    QAction* shown = entry(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral("shown.png — "))) << shown->text().toStdString();
    // QMenu shows no tooltips unless told to, and the whole path would then be out of the user's
    // reach.
    EXPECT_TRUE(menu()->toolTipsVisible());
}

TEST_F(RecentMenu, AnEntryLoadsItsFileADeadOneGoesAndClearEmptiesTheList) {
    const QString kept = imageFile("kept.png", QSize(8, 8));
    const QString doomed = imageFile("doomed.png");
    waitFor(state().loadFile(doomed));
    waitFor(state().loadFile(kept));
    // Moves the source away from kept.png, so that its name coming back below proves the entry
    // really loaded it.
    waitFor(state().loadAsset("assets/examples/2d/noise_heightmap.png", "Example · Noise height map"));

    emit menu()->aboutToShow();
    entry(QDir::toNativeSeparators(kept))->trigger();
    settle();
    EXPECT_EQ(state().sourceName(), "kept.png");

    // The entry outlives its file and is dropped only when choosing it fails. That failure must
    // leave the current source as it was.
    ASSERT_TRUE(QFile::remove(doomed));
    entry(QDir::toNativeSeparators(doomed))->trigger();
    settle();
    EXPECT_TRUE(state().status().startsWith("Could not load doomed.png: ")) << state().status().toStdString();
    EXPECT_EQ(state().sourceName(), "kept.png");
    EXPECT_EQ(entries(), (QStringList{QDir::toNativeSeparators(kept), "Clear menu"}));

    // No new source while a bake runs.
    holdABake();
    emit menu()->aboutToShow();
    EXPECT_FALSE(entry(QDir::toNativeSeparators(kept))->isEnabled());
    letTheBakeEnd();
    emit menu()->aboutToShow();
    EXPECT_TRUE(entry(QDir::toNativeSeparators(kept))->isEnabled());

    entry("Clear menu")->trigger();
    EXPECT_EQ(entries(), QStringList{"Clear menu"});
    // Read through a new QSettings object, which shows that clearing reached the stored list and
    // not just the menu.
    EXPECT_TRUE(settings()->value("recentFiles").toStringList().isEmpty());
}

// The files the program is started with: the first is loaded instead of the
// first example; one that does not load leaves the example and its failure.
class StartFiles : public PageTest {
protected:
    StudioPage& pageWith(const QStringList& files) {
        auto* started = new StudioPage(services, &window, files);
        // The window takes ownership of the new page and lets go of any earlier central widget, so
        // these tests work through the returned reference and not through the fixture's page().
        window.setCentralWidget(started);
        window.show();
        return *started;
    }
    void waitForLoads(StudioPage& started) {
        // Both conditions are needed: before the first load begins the status does not say
        // "Loading " either, but there is no source yet.
        ASSERT_TRUE(spinUntil([&] { return started.state().source() && !started.state().status().startsWith("Loading "); }, 20000));
    }
};

TEST_F(StartFiles, TheFirstFileInsteadOfTheFirstExample) {
    QImage image(6, 4, QImage::Format_RGBA8888);
    image.fill(Qt::darkCyan);
    const QString path = tempDir.filePath("wall.png");
    writeFileBytes(path, encodeWithQt(image));
    // The second path is never written to disk. It is only counted as ignored, so its absence must
    // not cause a failure.
    StudioPage& started = pageWith({path, tempDir.filePath("other.png")});
    waitForLoads(started);
    EXPECT_EQ(started.state().sourceName(), "wall.png");
    EXPECT_EQ(started.state().sourceInfo(), "6 × 4 px");
    EXPECT_EQ(started.state().status(), "Texture loaded. Ready to generate. 1 more file was ignored: one texture opens at a time.");
}

TEST_F(StartFiles, ABadFileLeavesTheFirstExampleAndItsFailure) {
    const QString path = tempDir.filePath("broken.png");
    // Starts like a PNG but has nothing valid after that, so it fails in decoding and not for want
    // of a file.
    writeFileBytes(path, "\x89PNG broken");
    StudioPage& started = pageWith({path});
    waitForLoads(started);
    // The example may be in place before the bad file's failure is reported, so that text gets a
    // wait of its own.
    ASSERT_TRUE(spinUntil([&] { return started.state().status().startsWith("Could not load broken.png: "); }));
    EXPECT_EQ(started.state().sourceName(), "Example · brick colour");
}

}  // namespace
}  // namespace corvane::test
