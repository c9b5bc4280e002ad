// corvane-bake against rivals, crashes, hostile names and tight machines, as
// real processes on real folders: every set it leaves is whole, nothing lands
// outside the output folder, and a limit on threads is reported, not fatal.
#include "pipeline/map_kind.h"
#include "tests/support/held_user_id.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

struct BakeRun {
    int exitCode = -1;
    bool killed = false;  ///< ended by a signal
    QString err;
};

using MapSet = std::map<QString, QByteArray>;  // file name → bytes

QString mapName(MapKind kind) { return QString::fromStdString(mapFileName(kind)); }

class FolderSafety : public testing::Test {
public:
    /// How a run is started.
    struct Options {
        QStringList environment;  ///< NAME=VALUE added to the test's own
        std::function<void()> inChild;
        QStringList wrapper;  ///< a program (and its arguments) to run corvane-bake under
    };

protected:
    void SetUp() override {
        for (const auto& [name, seed] : {std::pair{"a.png", 1}, {"b.png", 2}, {"c.png", 3}}) {
            test::writeFileBytes(path(name), test::noisePng(24, 24, static_cast<std::uint32_t>(seed)));
        }
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const Options& options = {}) const {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(dir_.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : options.environment) environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process->setProcessEnvironment(environment);
        const QStringList command = options.wrapper + QStringList{QStringLiteral(CORVANE_BAKE_PATH)} + arguments;
        process->setProgram(command.front());
        process->setArguments(command.mid(1));
        if (options.inChild) process->setChildProcessModifier(options.inChild);
        process->start();
        return process;
    }

    static BakeRun finish(QProcess& process) {
        BakeRun run;
        if (!process.waitForFinished(120000)) {
            ADD_FAILURE() << "corvane-bake did not finish";
            process.kill();
            process.waitForFinished();
        }
        run.killed = process.exitStatus() != QProcess::NormalExit;
        run.exitCode = run.killed ? -1 : process.exitCode();
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    BakeRun bake(const QStringList& arguments, const Options& options = {}) const { return finish(*start(arguments, options)); }

    // The maps in `folder`, and every other entry there too, hidden ones included.
    MapSet setIn(const QString& folder) const {
        MapSet set;
        for (const QString& name : QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            set[name] = test::readFileBytes(path(folder + u'/' + name));
        }
        return set;
    }

    // The six maps of `input` baked alone into a folder of their own.
    MapSet referenceSet(const QString& input, const QStringList& more = {}) const {
        const QString folder = QStringLiteral("ref-") + input + more.join(QString());
        const BakeRun run = bake(QStringList{QStringLiteral("-q"), QStringLiteral("-o"), folder, input} + more);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return setIn(folder);
    }

    QTemporaryDir dir_;
};

// Each name's owner: which of the given sets its bytes come from.
QString describe(const MapSet& set, const std::map<QString, MapSet>& sources) {
    QStringList parts;
    for (const auto& [name, bytes] : set) {
        QString owner = QStringLiteral("?");
        for (const auto& [source, files] : sources) {
            if (auto it = files.find(name); it != files.end() && it->second == bytes) owner = source;
        }
        parts << name + u'=' + owner;
    }
    return parts.join(QStringLiteral(", "));
}

// The leak check at exit runs on a thread of its own and under ptrace not at
// all: runs under strace or a task limit leave it out in the sanitizer build.
QString withoutLeakCheck() {
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    return QStringLiteral("ASAN_OPTIONS=") + asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0");
}

std::optional<QString> strace() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("strace"));
    return program.isEmpty() ? std::nullopt : std::optional(program);
}

// Every rename slowed down, so that two commits overlap whenever nothing
// keeps them apart: the tries that then show a fault. Without strace, many
// plain tries (`plainTries`).
int slowingRenames(FolderSafety::Options& options, int plainTries) {
    const auto program = strace();
    if (!program) return plainTries;
    options.environment << withoutLeakCheck();
    options.wrapper = {*program, "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
                       "inject=rename,renameat,renameat2:delay_enter=15000"};
    return 12;
}

TEST_F(FolderSafety, TwoRunsIntoOneFolderLeaveOneWholeSet) {
    const std::map<QString, MapSet> sources{{"a", referenceSet("a.png")}, {"b", referenceSet("b.png")}};
    Options slowRenames;
    const int tries = slowingRenames(slowRenames, 150);
    for (int attempt = 0; attempt < tries; ++attempt) {
        SCOPED_TRACE(attempt);
        const QString out = QStringLiteral("shared%1").arg(attempt);
        auto first = start({"-q", "-o", out, "a.png"}, slowRenames);
        auto second = start({"-q", "-o", out, "b.png"}, slowRenames);
        const BakeRun one = finish(*first);
        const BakeRun two = finish(*second);
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
        const MapSet written = setIn(out);
        ASSERT_TRUE(written == sources.at("a") || written == sources.at("b")) << describe(written, sources).toStdString();
    }
}

TEST_F(FolderSafety, ARunWaitsForAnotherWriterOfItsFolderAndSaysSo) {
    const MapSet a = referenceSet("a.png");
    const MapSet b = referenceSet("b.png");
    ASSERT_EQ(bake({"-q", "-o", "out", "a.png"}).exitCode, 0);
    // Another writer: this test holds the folder's lock for a while.
    const int folder = ::open(QFile::encodeName(path("out")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    auto waiting = start({"-o", "out", "b.png"});
    // However slow the machine, the notice comes a second after the run first waits.
    QByteArray said;
    for (int waited = 0; !said.contains("waiting") && waited < 60000; waited += 100) {
        waiting->waitForReadyRead(100);
        said += waiting->readAllStandardError();
    }
    EXPECT_EQ(setIn("out"), a) << "committed while another writer held the folder";
    ::close(folder);
    BakeRun run = finish(*waiting);
    run.err.prepend(QString::fromUtf8(said));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.split(u'\n').contains(QStringLiteral("corvane-bake: waiting for another writer of out"))) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("waiting")), 1);
    EXPECT_EQ(setIn("out"), b);
}

TEST_F(FolderSafety, ACrashAtAnyStepOfACommitIsMendedByTheNextWrite) {
    const std::map<QString, MapSet> sources{{"a", referenceSet("a.png")}, {"b", referenceSet("b.png")},
                                            {"c", referenceSet("c.png")}};
    const QString height = mapName(MapKind::height);
    // Step 1 is the journal's rename, steps 2 to 7 the six maps', step 8 the journal's removal.
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        const QString out = QStringLiteral("crash%1").arg(step);
        ASSERT_EQ(bake({"-q", "-o", out, "a.png"}).exitCode, 0);
        const BakeRun crashed = bake({"-q", "-o", out, "b.png"}, {{QStringLiteral("CORVANE_TEST_KILL_AT_COMMIT_STEP=%1").arg(step)}, {}, {}});
        ASSERT_TRUE(crashed.killed) << "the test hook did not kill the commit";

        // A later run that writes one map only finishes the crashed set first.
        const BakeRun next = bake({"-q", "-k", "height", "-o", out, "c.png"});
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        MapSet expected = sources.at(step == 1 ? "a" : "b");  // once its journal is in place, a set is finished
        expected[height] = sources.at("c").at(height);
        const MapSet written = setIn(out);
        EXPECT_EQ(written, expected) << describe(written, sources).toStdString();
    }
}

// --recover finishes what a killed run left, without waiting for a later bake.
TEST_F(FolderSafety, RecoverFinishesAKilledCommitWithoutBaking) {
    const MapSet b = referenceSet("b.png");
    ASSERT_EQ(bake({"-q", "-o", "out", "a.png"}).exitCode, 0);
    const BakeRun crashed = bake({"-q", "-o", "out", "b.png"}, {{QStringLiteral("CORVANE_TEST_KILL_AT_COMMIT_STEP=4")}, {}, {}});
    ASSERT_TRUE(crashed.killed);
    ASSERT_NE(setIn("out"), b);
    const BakeRun recovered = bake({"--recover", "out"});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err.toStdString();
    EXPECT_EQ(recovered.err, QString());
    EXPECT_EQ(setIn("out"), b);
    const BakeRun missing = bake({"--recover", "gone"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("corvane-bake: gone: No such file or directory\n"));
    EXPECT_EQ(bake({"--recover", "out", "a.png"}).exitCode, 2);
}

// Runs the child as a user of its own, which no concurrent run of this test holds.
std::function<void()> asUser(uid_t user) {
    return [user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(99);
    };
}

uid_t testUser(int which) { return static_cast<uid_t>(71000 + (::getpid() % 4000) * 2 + which); }

// A folder another user may write too (mode 1777, like /tmp): their file,
// or folder, at a journal's name stopped every bake ("Operation not
// permitted"); none of it is touched, and the set is written whole.
TEST_F(FolderSafety, AnotherUsersJournalOrFolderInASharedFolderStopsNoBake) {
    if (::geteuid() != 0) GTEST_SKIP() << "two users need root to make";
    const uid_t mine = testUser(0), theirs = testUser(1);
    const MapSet a = referenceSet("a.png");
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
    const QByteArray shared = QFile::encodeName(path("shared"));
    ASSERT_EQ(::chmod(shared.constData(), 01777), 0);
    const QString theirJournal = path("shared/.corvane-set.journal");
    const QString inMyName = path(QStringLiteral("shared/.corvane-set.%1.journal").arg(mine));
    test::writeFileBytes(theirJournal, "corvane-set 1\nend\n");
    ASSERT_TRUE(QDir(path("shared")).mkdir(QFileInfo(inMyName).fileName()));
    for (const QString& their : {theirJournal, inMyName}) ASSERT_EQ(::chown(QFile::encodeName(their).constData(), theirs, theirs), 0);

    const BakeRun run = bake({"-o", "shared", "a.png"}, {{withoutLeakCheck()}, asUser(mine), {}});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.split(u'\n').contains(QStringLiteral("corvane-bake: shared: writing without a journal: .corvane-set.%1.journal is not ours").arg(mine)))
        << run.err.toStdString();
    MapSet written = setIn("shared");
    EXPECT_EQ(written.erase(QStringLiteral(".corvane-set.journal")), 1u);
    EXPECT_TRUE(QFileInfo(inMyName).isDir());
    written.erase(QFileInfo(inMyName).fileName());
    EXPECT_EQ(written, a);
    EXPECT_EQ(test::readFileBytes(theirJournal), QByteArray("corvane-set 1\nend\n"));

    // Without the folder at its name, the same user's next bake keeps its journal, quietly.
    ASSERT_TRUE(QDir().rmdir(inMyName));
    const BakeRun quiet = bake({"-q", "-o", "shared", "b.png"}, {{withoutLeakCheck()}, asUser(mine), {}});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, QString());
}

QStringList filesBelow(const QString& folder);

// OpenEXR's own thread pool follows -j and starts under the same check as
// the pipeline's: with -j 1 it starts none (it started one, which a task
// limit of one refused as the input's "Resource temporarily unavailable").
TEST_F(FolderSafety, AnOpenExrExportUsesNoThreadBeyondWhatJAllows) {
    if (::geteuid() != 0) GTEST_SKIP() << "a task limit needs root to run the baker as a user of its own";
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    const uid_t user = testUser(0);
    const auto underTaskLimit = [user](rlim_t tasks) {
        return Options{{withoutLeakCheck()}, [user, tasks] {
                           const rlimit limit{tasks, tasks};
                           if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(99);
                           asUser(user)();
                       }, {}};
    };
    const BakeRun alone = bake({"-q", "-j", "1", "--format", "exr", "-o", "alone", "a.png"}, underTaskLimit(1));
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_EQ(filesBelow(path("alone")).size(), 6);
    const BakeRun limited = bake({"-q", "-j", "8", "--format", "exr", "-o", "limited", "a.png"}, underTaskLimit(3));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(QRegularExpression("^corvane-bake: cannot start \\d+ threads?: Resource temporarily unavailable\n$").match(limited.err).hasMatch())
        << limited.err.toStdString();
    EXPECT_TRUE(filesBelow(path("limited")).isEmpty());
}

// A folder its writers may write but not read (mode 0300) had no lock:
// rivals left mixed sets, both exiting 0. They take turns through a lock file.
TEST_F(FolderSafety, RivalsIntoAFolderTheyCannotReadLeaveOneWholeSet) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder its writer cannot read needs a user of its own (root reads any)";
    const uid_t user = testUser(0);
    const std::map<QString, MapSet> sources{{"a", referenceSet("a.png")}, {"b", referenceSet("b.png")}};
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    Options slowRenames{{}, asUser(user), {}};
    const int tries = slowingRenames(slowRenames, 100);
    for (int attempt = 0; attempt < tries; ++attempt) {
        SCOPED_TRACE(attempt);
        const QString out = QStringLiteral("dropbox%1").arg(attempt);
        ASSERT_TRUE(QDir(dir_.path()).mkdir(out));
        const QByteArray folder = QFile::encodeName(path(out));
        ASSERT_EQ(::chown(folder.constData(), user, user), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0300), 0);
        auto first = start({"-q", "-o", out, "a.png"}, slowRenames);
        auto second = start({"-q", "-o", out, "b.png"}, slowRenames);
        const BakeRun one = finish(*first);
        const BakeRun two = finish(*second);
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
        MapSet written = setIn(out);
        EXPECT_EQ(written.erase(QStringLiteral(".corvane-set.lock")), 1u);
        ASSERT_TRUE(written == sources.at("a") || written == sources.at("b")) << describe(written, sources).toStdString();
    }
}

TEST_F(FolderSafety, KillsAtRandomMomentsLeaveNoTemporaryAfterTheNextWrite) {
    test::writeFileBytes(path("big.png"), test::noisePng(400, 400, 9));
    const MapSet big = referenceSet("big.png");
    for (int delay = 5; delay <= 200; delay += 15) {
        auto process = start({"-q", "-o", "out", "big.png"});
        ASSERT_TRUE(process->waitForStarted());
        QThread::msleep(static_cast<unsigned long>(delay));
        process->kill();
        process->waitForFinished();
    }
    const BakeRun next = bake({"-q", "-o", "out", "big.png"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(setIn("out"), big);
}

// Every file below the test's folder, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

TEST_F(FolderSafety, NoInputNameWritesOutsideTheOutputFolder) {
    const QByteArray png = test::noisePng(8, 8, 4);
    for (const char* name : {"...png", "..png", ".png", "tab\tname.png", "bell\x07.png", "rlo\u202egnp.png"}) {
        test::writeFileBytes(path(QString::fromUtf8(name)), png);
    }
    QDir(dir_.path()).mkpath("deep/out");
    const QStringList before = filesBelow(dir_.path());
    struct Case {
        const char* input;
        const char* shown;
    };
    for (const Case& c : {Case{"...png", "...png"}, {"..png", "..png"}, {"tab\tname.png", "tab\\tname.png"},
                          {"bell\x07.png", "bell\\x07.png"}, {"rlo\u202egnp.png", "rlo\\u202egnp.png"}, {"deep/", "deep/"}}) {
        SCOPED_TRACE(c.shown);
        const BakeRun run = bake({"-q", "-o", "deep/out", "a.png", QString::fromUtf8(c.input)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("corvane-bake: %1: its name gives no usable folder name; rename it or bake it alone\n")
                               .arg(QString::fromUtf8(c.shown)));
        EXPECT_EQ(filesBelow(dir_.path()), before);
    }
    // ".png" has no stem: its name's letters stand in, as in the window, so no hidden folder or file is made.
    const BakeRun hidden = bake({"-q", "-o", "deep/out", "a.png", ".png"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err.toStdString();
    for (const QString& file : filesBelow(dir_.path())) {
        if (!before.contains(file)) {
            EXPECT_TRUE(file.startsWith("deep/out/a/") || file.startsWith("deep/out/png/")) << file.toStdString();
        }
    }
    EXPECT_EQ(setIn("deep/out/png").size(), 6u);
}

TEST_F(FolderSafety, NamesAPatternGivesAreCheckedBeforeAnyInputIsRead) {
    // The input does not exist: reading it would fail with exit status 1.
    const QString longest = QString(220, u'x') + QStringLiteral("{suffix}");  // "xx…roughness.png" is 233 bytes
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--name", QString(221, u'x') + "{suffix}"},
         "--name: the file name 'xxxxxxxxxx"},  // the rest: "… is 234 bytes long; names in out can be at most 233"
        {{"--name", "{map}\x01"}, "--name: the file name 'ambient-occlusion\\x01.png' holds a control character"},
        {{"--name", "{map}\nx"}, "--name: the file name 'ambient-occlusion\\nx.png' holds a control character"},
        {{"--name", "{source}_{suffix}", QString(230, u's') + ".png"}, "bytes long; names in out can be at most 233"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const BakeRun run = bake(QStringList{"-q", "-o", "out"} + c.arguments + QStringList{"missing.png"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("corvane-bake: ") && run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
    const BakeRun tooLong = bake({"-q", "-o", "out", "--name", QString(221, u'x') + "{suffix}", "missing.png"});
    // The name quoted in 40 characters, however long it is.
    EXPECT_TRUE(tooLong.err.endsWith(QString(40, u'x') + QStringLiteral("…' is 234 bytes long; names in out can be at most 233\n")))
        << tooLong.err.toStdString();

    const BakeRun fits = bake({"-q", "-o", "out", "--name", longest, "a.png"});
    ASSERT_EQ(fits.exitCode, 0) << fits.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("out/" + QString(220, u'x') + "roughness.png")));
}

TEST_F(FolderSafety, AReplacedMapKeepsItsModeAndOwnerWhileNewFilesFollowTheUmask) {
    const auto withUmask = [](mode_t mask) { return Options{{}, [mask] { ::umask(mask); }, {}}; };
    ASSERT_EQ(bake({"-q", "-o", "out", "a.png"}, withUmask(027)).exitCode, 0);
    const QByteArray heightPath = QFile::encodeName(path("out/" + mapName(MapKind::height)));
    const QByteArray normalPath = QFile::encodeName(path("out/" + mapName(MapKind::normal)));
    ASSERT_EQ(::chmod(heightPath.constData(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(normalPath.constData(), 1234, 1235), 0);
    }

    ASSERT_EQ(bake({"-q", "--orm", "-o", "out", "b.png"}, withUmask(022)).exitCode, 0);
    const auto statusOf = [this](const QString& name) {
        struct stat status{};
        EXPECT_EQ(::stat(QFile::encodeName(path("out/" + name)).constData(), &status), 0) << name.toStdString();
        return status;
    };
    EXPECT_EQ(statusOf(mapName(MapKind::height)).st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf(mapName(MapKind::ao)).st_mode & 07777, 0640u);  // as the first run's umask made it
    EXPECT_EQ(statusOf("orm-map.png").st_mode & 07777, 0644u);          // new: this run's umask
    if (root) {
        EXPECT_EQ(statusOf(mapName(MapKind::normal)).st_uid, 1234u);
        EXPECT_EQ(statusOf(mapName(MapKind::normal)).st_gid, 1235u);
    }
    EXPECT_EQ(setIn("out").at(mapName(MapKind::height)), referenceSet("b.png", {"--orm"}).at(mapName(MapKind::height)));
}

TEST_F(FolderSafety, ThreadsAreBoundedAndOneThatCannotStartIsReported) {
    test::writeFileBytes(path("mid.png"), test::noisePng(256, 200, 6));
    const MapSet mid = referenceSet("mid.png", {"-j", "1"});
    const BakeRun many = bake({"-q", "-j", "100000", "-o", "many", "mid.png"});
    ASSERT_EQ(many.exitCode, 0) << many.err.toStdString();
    EXPECT_EQ(setIn("many"), mid);

    // A task limit as containers set: only root can give the child a user of
    // its own (root itself ignores the limit), whose count starts at one.
    if (::geteuid() != 0) GTEST_SKIP() << "a task limit needs root to run the baker as a user of its own";
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    const test::HeldUserId held;
    ASSERT_TRUE(held.valid()) << "no free user id to run the baker as";
    const uid_t user = held.id();
    const auto underTaskLimit = [user](rlim_t tasks) {
        return Options{{withoutLeakCheck()}, [tasks, user] {
                           const rlimit limit{tasks, tasks};
                           if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 ||
                               ::setuid(user) != 0) {
                               ::_exit(99);
                           }
                       }, {}};
    };
    // One thread asked for is one thread in all: decode, bake and write.
    const BakeRun alone = bake({"-q", "-j", "1", "-o", "alone", "mid.png"}, underTaskLimit(1));
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_EQ(setIn("alone"), mid);

    const BakeRun limited = bake({"-q", "-j", "8", "-o", "limited", "mid.png", "a.png"}, underTaskLimit(3));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(QRegularExpression("^corvane-bake: cannot start \\d+ threads?: Resource temporarily unavailable\n$")
                    .match(limited.err)
                    .hasMatch())
        << limited.err.toStdString();
    EXPECT_TRUE(filesBelow(path("limited")).isEmpty());
}

}  // namespace
}  // namespace corvane
