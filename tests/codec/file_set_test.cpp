// Writing maps as whole sets, on real folders: every file or none, the
// system's reason on failure, and names replaced rather than followed.
#include "codec/atomic_file.h"
#include "codec/codec_error.h"
#include "codec/file_set.h"
#include "pipeline/parallel.h"
#include "tests/support/held_user_id.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>
#include <tuple>
#include <stdexcept>
#include <thread>

namespace corvane {
namespace {

using test::readFileBytes;
using test::writeFileBytes;

// Hidden and system entries are listed too, so a leftover dot-named temporary, a journal or a
// dangling link shows up in a comparison. The result is sorted by name, so expected lists must be
// in that order.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The lambda keeps its own QByteArray, so the producer stays valid after the argument it was made
// from is gone.
std::function<QByteArray()> bytesOf(const QByteArray& bytes) {
    return [bytes] { return bytes; };
}

// Every test gets a fresh folder with three files whose contents carry their own names, so a file
// that ends up under the wrong name is noticed as well as a changed one.
class FileSets : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.png", "b.png", "c.png"}) writeFileBytes(dir_.filePath(name), QByteArray("old ") + name);
    }
    // The exact listing is compared before the contents, so a stray temporary or an extra final
    // file fails here even when the three old files are intact.
    void expectOldFiles() const {
        EXPECT_EQ(entriesOf(dir_.path()), (QStringList{"a.png", "b.png", "c.png"}));
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            EXPECT_EQ(readFileBytes(dir_.filePath(name)), QByteArray("old ") + name) << name;
        }
    }
    QTemporaryDir dir_;
};

TEST_F(FileSets, ASetReplacesEveryFileOrNone) {
    // The producer throws instead of returning bytes, and it is listed last, behind two entries
    // that could have been written.
    const auto failing = [] () -> QByteArray { throw std::runtime_error("encoder failed"); };
    EXPECT_THROW(writeFileSet(dir_.path(), {{"a.png", bytesOf("new a")}, {"b.png", bytesOf("new b")}, {"c.png", failing}}),
                 std::runtime_error);
    expectOldFiles();

    // A rename that fails after others succeeded undoes them: here the last
    // name turns into a folder between staging and commit.
    {
        // Using FileSet directly keeps staging and commit apart, which leaves a gap in which the
        // test can change the folder.
        FileSet set(dir_.path());
        // d.png has no old file, so undoing its rename means removing it, while a.png and b.png
        // need their old contents put back. c.png is staged last so that the other renames come
        // before the one that fails.
        for (const char* name : {"a.png", "b.png", "d.png", "c.png"}) set.stage(name, QByteArray("new ") + name);
        QFile::remove(dir_.filePath("c.png"));
        // rename() cannot put a plain file over a folder and fails with EISDIR, whose system text
        // is the reason expected below.
        QDir(dir_.path()).mkdir("c.png");
        try {
            set.commit();
            ADD_FAILURE() << "committed";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.path(), dir_.filePath("c.png"));
            EXPECT_EQ(e.reason(), QStringLiteral("Is a directory"));
        }
        // The c.png listed here is the folder made above. The absence of d.png and of any
        // temporary shows that the new name was undone and the staging cleaned up.
        EXPECT_EQ(entriesOf(dir_.path()), (QStringList{"a.png", "b.png", "c.png"}));
        EXPECT_EQ(readFileBytes(dir_.filePath("a.png")), QByteArray("old a.png"));
        EXPECT_EQ(readFileBytes(dir_.filePath("b.png")), QByteArray("old b.png"));
        // The folder gives way to the old file again, so that expectOldFiles() can judge the
        // dropped set that follows.
        QDir(dir_.path()).rmdir("c.png");
        writeFileBytes(dir_.filePath("c.png"), "old c.png");
    }
    {
        // The set is destroyed at the closing brace, which is why the folder is checked after this
        // block and not inside it.
        FileSet dropped(dir_.path());  // staged, never committed
        dropped.stage("a.png", "new a");
    }
    expectOldFiles();

    // One name exists and one is new. b.png and c.png are not part of the set and must stay in the
    // folder.
    writeFileSet(dir_.path(), {{"a.png", bytesOf("new a")}, {"e.png", bytesOf("new e")}});
    EXPECT_EQ(entriesOf(dir_.path()), (QStringList{"a.png", "b.png", "c.png", "e.png"}));
    EXPECT_EQ(readFileBytes(dir_.filePath("a.png")), QByteArray("new a"));
    EXPECT_EQ(readFileBytes(dir_.filePath("e.png")), QByteArray("new e"));
}

TEST_F(FileSets, EntriesMadeSideBySideStillMakeAWholeSetOrNone) {
    // Each entry waits until all three have started, so they really run at once.
    std::atomic<int> started{0};
    // The outer lambda builds one producer per entry. The counter is shared by reference, while
    // bytes and fails are copied, because the producer runs after this call has returned.
    const auto together = [&started](QByteArray bytes, bool fails) {
        return [&started, bytes, fails]() -> QByteArray {
            ++started;
            while (started.load() < 3) std::this_thread::yield();
            // The throw comes after the wait, so the failure happens once the other two entries
            // have started. If fewer than three entries could run at once, the wait would never
            // end and the test would hang rather than fail.
            if (fails) throw std::runtime_error("encoder failed");
            return bytes;
        };
    };
    EXPECT_THROW(writeFileSet(dir_.path(), {{"a.png", together("new a", false)}, {"b.png", together("new b", true)},
                                            {"c.png", together("new c", false)}}, 3),
                 std::runtime_error);
    expectOldFiles();

    // The counter stands at 3 after the first set. Without the reset the waits would pass at once
    // and the entries would no longer be forced to overlap.
    started = 0;
    writeFileSet(dir_.path(), {{"a.png", together("new a", false)}, {"b.png", together("new b", false)},
                               {"d.png", together("new d", false)}}, 3);
    EXPECT_EQ(entriesOf(dir_.path()), (QStringList{"a.png", "b.png", "c.png", "d.png"}));
    for (const char* name : {"a", "b", "d"}) {
        EXPECT_EQ(readFileBytes(dir_.filePath(QStringLiteral("%1.png").arg(name))), QByteArray("new ") + name);
    }
}

TEST_F(FileSets, ALinkAtAFinalNameIsReplacedAndItsTargetNeverWritten) {
    // The targets live in a folder of their own, so its listing shows anything written through a
    // link.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim.txt");
    writeFileBytes(victim, "precious");
    const QString link = dir_.filePath("normal-map.png");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString dangling = dir_.filePath("height-map.png");
    // This link's target does not exist. A write that followed the link would create it, which the
    // check on not-yet.txt would show.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("not-yet.txt"), dangling));

    writeFileSet(dir_.path(), {{"normal-map.png", bytesOf("map")}, {"height-map.png", bytesOf("height")}});
    EXPECT_EQ(readFileBytes(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("not-yet.txt")));
    EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{"victim.txt"});
    for (const QString& path : {link, dangling}) {
        // isFile() follows links and would be true for a link to a plain file, so isSymLink() has
        // to be checked as well.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_EQ(readFileBytes(link), QByteArray("map"));

    // The one-file write of the window's export does the same.
    QFile::remove(link);
    // QFile::link() does not replace an existing name, so the map written above had to be removed
    // first.
    ASSERT_TRUE(QFile::link(victim, link));
    writeFileAtomically(link, "single");
    EXPECT_EQ(readFileBytes(victim), QByteArray("precious"));
    EXPECT_EQ(readFileBytes(link), QByteArray("single"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(FileSetDisk, AFullDiskLeavesTheOldSetAndGivesTheSystemsReason) {
    test::SmallDisk disk("256k");
    if (!disk.mounted()) GTEST_SKIP() << test::SmallDisk::kSkipMessage;
    for (const char* name : {"a.png", "b.png", "c.png"}) writeFileBytes(disk.filePath(name), QByteArray("old ") + name);
    // Two files take 200 KiB of the 256 KiB disk; a third would bring the total to 300 KiB.
    const QByteArray big(100 * 1024, 'x');  // the third of these does not fit
    try {
        writeFileSet(disk.path(), {{"a.png", bytesOf(big)}, {"b.png", bytesOf(big)}, {"c.png", bytesOf(big)}});
        ADD_FAILURE() << "written";
    } catch (const CodecError& e) {
        // The error names the final file the caller asked for, not the temporary that was being
        // written when space ran out.
        EXPECT_EQ(e.path(), disk.filePath("c.png"));
        EXPECT_EQ(e.reason(), QStringLiteral("No space left on device"));
    }
    EXPECT_EQ(entriesOf(disk.path()), (QStringList{"a.png", "b.png", "c.png"}));
    for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_EQ(readFileBytes(disk.filePath(name)), QByteArray("old ") + name);
}

TEST_F(FileSets, ACommitSweepsOnlyTemporariesNoLiveWriterHolds) {
    // This has the full shape of a temporary: a dot, the final name, 16 hex digits and .tmp. No
    // process holds it, so the next commit may remove it.
    writeFileBytes(dir_.filePath(".a.png.0123456789abcdef.tmp"), "left by a crash");
    // The next three each miss one condition: this name has no hex digits, the following one has
    // no leading dot, and the last has the right shape but is a folder.
    writeFileBytes(dir_.filePath(".keep.tmp"), "the user's");
    writeFileBytes(dir_.filePath("x.0123456789abcdef.tmp"), "the user's");
    QDir(dir_.path()).mkdir(".d.0123456789abcdef.tmp");
    FileSet live(dir_.path());  // another writer, still staging
    live.stage("b.png", "live b");
    // The snapshot is taken after staging because the live writer's temporary has a name the test
    // does not know in advance. c.png is already in it, so replacing that file leaves the listing
    // unchanged.
    const QStringList staged = entriesOf(dir_.path());

    writeFileSet(dir_.path(), {{"c.png", bytesOf("new c")}});
    QStringList expected = staged;
    expected.removeOne(".a.png.0123456789abcdef.tmp");
    EXPECT_EQ(entriesOf(dir_.path()), expected);
    EXPECT_EQ(readFileBytes(dir_.filePath("c.png")), QByteArray("new c"));

    // The live set can commit only if the other writer's sweep left its temporary in place.
    live.commit();
    EXPECT_EQ(readFileBytes(dir_.filePath("b.png")), QByteArray("live b"));
    EXPECT_EQ(entriesOf(dir_.path()),
              (QStringList{".d.0123456789abcdef.tmp", ".keep.tmp", "a.png", "b.png", "c.png", "x.0123456789abcdef.tmp"}));
}

// A task limit as containers set, in a child with a user of its own (root
// ignores the limit): one pool worker starts, the next cannot.
TEST(FileSetThreads, AHelperThatCannotStartIsReportedAndNothingIsCommitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "a task limit needs root to run the writer as a user of its own";
    QTemporaryDir dir;
    // QTemporaryDir makes a folder that only its owner may enter, and the child will write here
    // under another user id.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    writeFileBytes(dir.filePath("a.png"), "old a");
    // RLIMIT_NPROC counts all tasks of a user id, so any other process running under the same id
    // would use up the allowance. The holder stays in scope until the child has been waited for.
    const test::HeldUserId held;
    ASSERT_TRUE(held.valid()) << "no free user id to run the writer as";
    const uid_t user = held.id();
    // The limit and the user change are confined to a child, so the test process keeps its root
    // rights. The child leaves through _exit, so it neither runs further tests nor destroys the
    // temporary folder it shares with the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child itself is the first task and one worker the second, so starting another thread
        // fails with EAGAIN.
        const rlimit limit{2, 2};
        // Groups and group id are changed before the user id, because after setuid() the process
        // no longer has the right to change them.
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
            ::_exit(10);
        }
        // The exit code carries the result to the parent: 10 for failed setup, 11 for a set that
        // was written, 12 for a wrong message, 13 for another exception and 0 for the expected
        // error.
        try {
            // Four entries at once on a pool of four: it asks for three workers, and only one can start.
            setPipelineThreadCount(4);
            writeFileSet(dir.path(), {{"a.png", bytesOf("new a")}, {"b.png", bytesOf("new b")}, {"c.png", bytesOf("new c")},
                                      {"d.png", bytesOf("new d")}}, 4);
            ::_exit(11);
        } catch (const ThreadStartError& e) {
            ::_exit(std::string(e.what()) == "cannot start 3 threads: Resource temporarily unavailable" ? 0 : 12);
        } catch (...) {
            ::_exit(13);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code exists only after a normal exit. An exception escaping a thread would end the
    // child by a signal instead, and that is reported here.
    ASSERT_TRUE(WIFEXITED(status)) << "the writer died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"a.png"});
    EXPECT_EQ(readFileBytes(dir.filePath("a.png")), QByteArray("old a"));
}

// A journal as a commit writes it: a header, then per file its temporary's
// inode, the temporary's name and the final name, each name length-prefixed.
QByteArray journalOf(const std::vector<std::tuple<unsigned long long, QByteArray, QByteArray>>& entries) {
    // An entry with inode 12 becomes "12 27:.b.png.00000000000000bb.tmp 5:b.png", where 27 and 5
    // are the byte lengths of the two names. The closing "end" line lets a reader tell a complete
    // journal from a cut one.
    QByteArray text = "corvane-set 1\n";
    for (const auto& [inode, temporary, finalName] : entries) {
        text += QByteArray::number(inode) + ' ' + QByteArray::number(temporary.size()) + ':' + temporary + ' ' +
                QByteArray::number(finalName.size()) + ':' + finalName + '\n';
    }
    return text + "end\n";
}

// lstat looks at the name itself and does not follow a link. If it fails, the expectation is
// recorded and the zeroed status makes the result 0.
unsigned long long inodeOf(const QString& path) {
    struct stat status{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return static_cast<unsigned long long>(status.st_ino);
}

// The journal of this user's writers.
QString journalIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral(".corvane-set.%1.journal").arg(::geteuid())); }

// The journals recovery set aside in `folder`, removed as they are counted.
int takeSetAside(const QString& folder) {
    // Removing the files while counting lets the caller compare the folder with a plain list
    // afterwards, and keeps one case's journal out of the next case's count.
    int count = 0;
    for (const QString& name : entriesOf(folder)) {
        if (!name.contains(QStringLiteral(".journal.set-aside."))) continue;
        ++count;
        QFile::remove(QDir(folder).filePath(name));
    }
    return count;
}

TEST(FileSetJournal, AnUnfinishedCommitIsFinishedForwardsAndAHostileJournalTouchesNothing) {
    QTemporaryDir root;
    const QString folder = root.filePath("maps");
    QDir(root.path()).mkdir("maps");
    const auto at = [&](const char* name) { return QDir(folder).filePath(name); };
    // This file sits beside the folder, as something that names leading out of it could reach.
    writeFileBytes(root.filePath("outside.png"), "outside");

    // A crash after the first of two renames: a.png is new, b.png still old.
    // Under this user's journal name, and under the name earlier versions shared.
    for (const QString& journal : {journalIn(folder), at(".corvane-set.journal")}) {
        SCOPED_TRACE(journal.toStdString());
        writeFileBytes(at("a.png"), "new a");
        writeFileBytes(at(".b.png.00000000000000bb.tmp"), "new b");
        writeFileBytes(at("b.png"), "old b");
        // a.png is recorded with the inode it has now, since a rename keeps the inode. Its
        // temporary no longer exists, so the matching inode is what shows that this rename was
        // already done.
        writeFileBytes(journal, journalOf({{inodeOf(at("a.png")), ".a.png.00000000000000aa.tmp", "a.png"},
                                           {inodeOf(at(".b.png.00000000000000bb.tmp")), ".b.png.00000000000000bb.tmp", "b.png"}}));
        recoverFolder(folder);
        EXPECT_EQ(entriesOf(folder), (QStringList{"a.png", "b.png"}));
        EXPECT_EQ(readFileBytes(at("a.png")), QByteArray("new a"));
        EXPECT_EQ(readFileBytes(at("b.png")), QByteArray("new b"));
    }

    // Journals no commit of ours wrote: names that leave the folder or are
    // not our temporaries, a temporary made for another name, a final name
    // no set writes (a user's notes), a wrong inode (the file moved), a
    // temporary a live writer holds, cut or malformed text. Each is set
    // aside, not read further, and nothing is renamed.
    const QByteArray temporary = ".c.png.00000000000000cc.tmp";
    // This temporary fits notes.txt in every respect, so the final name is the one thing left for
    // recovery to refuse.
    const QByteArray forNotes = ".notes.txt.00000000000000dd.tmp";
    writeFileBytes(at("notes.txt"), "notes");
    // The inode is looked up from the real file, so it is correct and the case turns on the names
    // alone.
    const auto hostile = [&](const QByteArray& finalName, const QByteArray& from) {
        return journalOf({{inodeOf(at(from.constData())), from, finalName}});
    };
    // Set by the live writer's case and closed in the loop; -1 means that no lock is held.
    int held = -1;
    // The journals are functions because their inodes must be read after the loop has created the
    // temporaries afresh. The hand-written texts use 27 because that is the length of the c.png
    // temporary's name.
    const std::vector<std::pair<const char*, std::function<QByteArray()>>> journals{
        {"out of the folder", [&] { return hostile("../outside.png", temporary); }},
        {"the folder's parent", [&] { return hostile("..", temporary); }},
        {"an absolute path", [&] { return hostile(QFile::encodeName(root.filePath("outside.png")), temporary); }},
        {"a user's file as the temporary", [&] { return hostile("c.png", "a.png"); }},
        {"a temporary outside", [&] { return hostile("c.png", "../outside.png"); }},
        {"another name's temporary", [&] { return hostile("a.png", temporary); }},
        {"a user's file as the final name", [&] { return hostile("notes.txt", forNotes); }},
        {"an inode that moved", [&] { return journalOf({{inodeOf(at("a.png")), temporary, "c.png"}}); }},
        {"a live writer's temporary",
         [&] {
             held = ::open(QFile::encodeName(at(temporary.constData())).constData(), O_RDONLY | O_CLOEXEC);
             // A flock lock belongs to the open file description, so recovery opening the file
             // again meets the lock even though it runs in the same process.
             EXPECT_EQ(::flock(held, LOCK_EX), 0);
             return hostile("c.png", temporary);
         }},
        {"cut", [&] { return hostile("c.png", temporary).chopped(4); }},
        {"a huge number", [&] { return QByteArray("corvane-set 1\n1 99999999999999999999:x 1:y\nend\n"); }},
        {"a negative inode", [&] { return QByteArray("corvane-set 1\n-1 27:") + temporary + " 5:c.png\nend\n"; }},
        {"a missing line end", [&] { return QByteArray("corvane-set 1\n1 27:") + temporary + " 5:c.pngXend\n"; }},
        {"a NUL in a name", [&] { return QByteArray("corvane-set 1\n1 27:") + temporary + QByteArray(" 5:c\0png\nend\n", 13); }},
        {"empty", [&] { return QByteArray(); }},
    };
    for (const auto& [what, journal] : journals) {
        SCOPED_TRACE(what);
        // Both temporaries are rewritten for each case, because recovery sweeps them once their
        // journal has been refused.
        writeFileBytes(at(temporary.constData()), "new c");
        writeFileBytes(at(forNotes.constData()), "not notes");
        writeFileBytes(journalIn(folder), journal());
        recoverFolder(folder);
        EXPECT_EQ(takeSetAside(folder), 1);
        // While the lock is held the temporary must survive recovery. Closing the descriptor
        // releases it, and a second recovery then sweeps the file, so the checks below apply to
        // this case too.
        if (held >= 0) {
            EXPECT_TRUE(QFileInfo::exists(at(temporary.constData()))) << "a live writer's temporary is swept";
            ::close(std::exchange(held, -1));
            recoverFolder(folder);
        }
        // The temporary for notes.txt is gone as well: sweeping goes by the shape of the name,
        // even where the final name is one no set writes.
        EXPECT_EQ(entriesOf(folder), (QStringList{"a.png", "b.png", "notes.txt"}));
        EXPECT_EQ(entriesOf(root.path()), (QStringList{"maps", "outside.png"}));
        EXPECT_EQ(readFileBytes(root.filePath("outside.png")), QByteArray("outside"));
        EXPECT_EQ(readFileBytes(at("a.png")), QByteArray("new a"));
        EXPECT_EQ(readFileBytes(at("notes.txt")), QByteArray("notes"));
    }
}

// Another user's journal, or anything but a file at the journal's name, is
// neither read nor moved nor removed; the commit goes on and says so when it
// must do without its journal.
TEST(FileSetJournal, JournalsAndTemporariesOfAnotherUserAreLeftAsTheyAre) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root to make";
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(name); };
    // The id lies between 61000 and 64999, so it is never root's; process 12345, for example,
    // gives 61345.
    const uid_t other = static_cast<uid_t>(61000 + ::getpid() % 4000);
    const QByteArray staged = ".a.png.00000000000000aa.tmp";
    writeFileBytes(at(staged.constData()), "theirs");
    // The journal is well formed and its inode is right, so ownership is the only ground for
    // leaving it alone. If it were followed, a.png would end up holding "theirs".
    writeFileBytes(at(".corvane-set.journal"), journalOf({{inodeOf(at(staged.constData())), staged, "a.png"}}));
    writeFileBytes(at("a.png"), "old a");
    for (const char* name : {".corvane-set.journal", ".a.png.00000000000000aa.tmp"}) {
        // Ownership is changed after the contents are written, and chown keeps the inode, so the
        // journal still matches its temporary.
        ASSERT_EQ(::chown(QFile::encodeName(at(name)).constData(), other, other), 0);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(journalIn(dir.path())).fileName()));  // a folder at our journal's name
    QStringList notices;
    setFolderNotice([&](const QString& line) { notices << line; });
    writeFileSet(dir.path(), {{"b.png", bytesOf("new b")}});
    // The callback refers to the local list, so it is taken out before that list goes out of
    // scope.
    setFolderNotice({});
    // Exactly one line is expected, about the folder at our own journal's name. The other user's
    // journal is passed over without a notice.
    EXPECT_EQ(notices, QStringList{dir.path() + ": writing without a journal: " + QFileInfo(journalIn(dir.path())).fileName() + " is not ours"});
    EXPECT_EQ(readFileBytes(at("a.png")), QByteArray("old a"));
    EXPECT_EQ(readFileBytes(at(staged.constData())), QByteArray("theirs"));
    EXPECT_EQ(readFileBytes(at("b.png")), QByteArray("new b"));
    QStringList expected{QFileInfo(journalIn(dir.path())).fileName(), ".a.png.00000000000000aa.tmp", ".corvane-set.journal", "a.png", "b.png"};
    // The list is sorted in code because one of its names contains the user id.
    expected.sort();
    EXPECT_EQ(entriesOf(dir.path()), expected);
}

}  // namespace
}  // namespace corvane
