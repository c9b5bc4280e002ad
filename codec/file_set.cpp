#include "codec/file_set.h"

#include "codec/codec_error.h"
#include "codec/printable_text.h"
#include "pipeline/clipped_text.h"
#include "pipeline/export_maps.h"
#include "pipeline/parallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

// Each user's writers keep a journal name of their own: in a folder shared
// with others (mode 1777, like /tmp) nobody can stop another's commits by
// making a file or a folder at the journal's name. Earlier versions wrote
// the one name every user shared; a journal of ours under it is still finished.
std::string journalName() { return ".corvane-set." + std::to_string(::geteuid()) + ".journal"; }
constexpr char kSharedJournalName[] = ".corvane-set.journal";
// A journal that recovery cannot trust is moved to this name + 16 hex digits, never removed.
constexpr char kSetAsideTail[] = ".set-aside.";
// The lock of a folder that cannot be opened for reading (mode 0300): every
// writer that can read the folder takes it too, once it exists.
constexpr char kLockFileName[] = ".corvane-set.lock";
constexpr char kJournalHeader[] = "corvane-set 1\n";
constexpr char kJournalEnd[] = "end\n";
// A journal names at most a few files; anything longer is not one of ours.
constexpr qsizetype kJournalLimit = 1 << 20;

QString systemReason(int error) { return QString::fromStdString(std::system_category().message(error)); }

std::string randomHex() {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
    return std::string(hex, 16);
}

[[noreturn]] void failWith(const QString& path, int error) { throw CodecError(path, systemReason(error)); }

QByteArray encodedPath(const QString& folder, const QByteArray& name) {
    return QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder) + '/' + name;
}

// A new, hidden name beside the final one, so a crash leaves no file that
// looks like a map and the rename never crosses file systems.
QByteArray temporaryNameFor(const QByteArray& fileName) {
    return '.' + fileName + '.' + QByteArray::fromStdString(randomHex()) + ".tmp";
}

// The final name a temporary of ours was made for: ".NAME.<16 hex>.tmp" gives NAME.
std::string_view finalNameOf(std::string_view temporary) { return temporary.substr(1, temporary.size() - 1 - 1 - 16 - 4); }

// The names a set writes: maps in every format, the extra files beside them
// (in those formats too) and material files. Recovery renames nothing else
// into place, whatever a journal says.
bool isSetFileName(std::string_view name) {
    static constexpr std::string_view kMaterialExtensions[] = {".gltf", ".glb", ".bin", ".usda", ".usd", ".usdc", ".mtlx"};
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        if (name.size() > info.extension.size() && name.ends_with(info.extension)) return true;
    }
    for (const std::string_view extension : kMaterialExtensions) {
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    }
    return false;
}

// The names temporaryNameFor makes, and only those: ".X.<16 hex>.tmp".
bool isOurTemporary(std::string_view name) {
    constexpr std::size_t kTail = 16 + 4;  // hex digits and ".tmp"
    if (name.size() < 2 + 1 + kTail || name.front() != '.' || !name.ends_with(".tmp")) return false;
    if (name[name.size() - kTail - 1] != '.') return false;
    const std::string_view hex = name.substr(name.size() - kTail, 16);
    return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A plain name of an entry in the folder: never a path or a way out of it.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A folder at a final name would be swapped away by an exchange of names;
// refuse it as rename itself would.
void refuseFolderAt(const QString& path) {
    struct stat status{};
    if (lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)) failWith(path, EISDIR);
}

bool writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Swaps two names atomically. False with errno set when that fails, EINVAL
// or ENOSYS where the file system or system cannot swap.
bool exchangeNames(const char* a, const char* b) {
#ifdef __linux__
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

// Tests kill the process at a chosen step of a commit to show that a crash
// there leaves nothing the next writer cannot mend: step 1 is the journal's
// rename into place, step 1 + i the rename of the i-th staged file, and the
// step after the last rename the journal's removal.
void crashPoint(int step) {
    static const int chosen = [] {
        const char* text = std::getenv("CORVANE_TEST_KILL_AT_COMMIT_STEP");
        return text ? std::atoi(text) : 0;
    }();
    if (step == chosen) std::raise(SIGKILL);
}

std::mutex& noticeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QString&)>& folderNotice() {
    static std::function<void(const QString&)> notice;
    return notice;
}

void tellFolderNotice(const QString& line) {
    std::function<void(const QString&)> notice;
    {
        const std::lock_guard guard(noticeMutex());
        notice = folderNotice();
    }
    if (notice) notice(line);
}

// Waits for `operation` on `fd`; after a second of waiting the notice is
// given, once per `noticed`. A file system without flock leaves the set
// unlocked, as before locks existed.
void lockWaiting(int fd, int operation, const QString& folder, std::atomic<bool>& noticed) {
    if (::flock(fd, operation | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::flock(fd, operation | LOCK_NB) == 0) return;
    }
    if (!noticed.exchange(true)) tellFolderNotice(QStringLiteral("waiting for another writer of ") + folder);
    while (::flock(fd, operation) != 0 && errno == EINTR) {
    }
}

// A descriptor of the folder itself, which its entries are reached through,
// and what its lock goes through: the folder's own descriptor where it can
// be opened for reading (no lock file), else a lock file inside it. In a
// folder of mode 0300 the descriptor can only name entries (O_PATH): no
// listing, so no sweep of temporaries, and no sync.
class FolderHandle {
public:
    explicit FolderHandle(const QString& folder) : folder_(folder) {
        const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
        fd_ = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            lockFd_ = fd_;
            // Writers that cannot read the folder lock its lock file instead: take theirs too.
            lockFileFd_ = ::openat(fd_, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            return;
        }
        if (errno != EACCES) {
            openError_ = errno;
            return;
        }
        fd_ = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            openError_ = errno;
            return;
        }
        listable_ = false;
        // Any open descriptor can be locked: ours, or another user's file (or folder) readable to us.
        lockFileFd_ = ::openat(fd_, kLockFileName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (lockFileFd_ < 0) lockFileFd_ = ::openat(fd_, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lockFileFd_ < 0) lockError_ = errno;
    }
    ~FolderHandle() {
        if (lockFileFd_ >= 0) ::close(lockFileFd_);
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }
    int openError() const { return openError_; }  ///< why fd() is -1
    bool listable() const { return listable_; }

    // Shared while a temporary is created, exclusive for a commit. A folder
    // whose lock can be had by no means is not written: raises CodecError.
    void lock(int operation, std::atomic<bool>& noticed) const {
        if (fd_ < 0) return;  // no folder to write into: the writes themselves fail
        if (lockError_ != 0) {
            throw CodecError(folder_, QStringLiteral("cannot lock the folder: it cannot be read, and its lock file %1 cannot be opened (%2)")
                                          .arg(QLatin1String(kLockFileName), systemReason(lockError_)));
        }
        if (lockFd_ >= 0) lockWaiting(lockFd_, operation, folder_, noticed);
        if (lockFileFd_ >= 0) lockWaiting(lockFileFd_, operation, folder_, noticed);
    }

    void sync() const {
        if (listable_ && fd_ >= 0) ::fsync(fd_);  // failing: the renames stand; only their durability is unconfirmed
    }

private:
    QString folder_;
    int fd_ = -1;
    int lockFd_ = -1;      ///< the folder's own descriptor, where it can be read
    int lockFileFd_ = -1;  ///< the lock file, where there is one
    int lockError_ = 0;    ///< why a folder that cannot be read has no lock file
    int openError_ = 0;
    bool listable_ = true;
};

struct JournalEntry {
    unsigned long long inode = 0;
    std::string temporaryName;
    std::string finalName;
};

std::string journalText(const std::vector<JournalEntry>& entries) {
    std::string text = kJournalHeader;
    const auto field = [&text](const std::string& name) { text += std::to_string(name.size()) + ':' + name; };
    for (const JournalEntry& entry : entries) {
        text += std::to_string(entry.inode) + ' ';
        field(entry.temporaryName);
        text += ' ';
        field(entry.finalName);
        text += '\n';
    }
    return text + kJournalEnd;
}

// The entries of a journal, or none when the text is not a whole journal of
// ours naming plain names only: such a journal is removed unread, and its
// temporaries go with the sweep.
std::optional<std::vector<JournalEntry>> parseJournal(std::string_view text) {
    if (!text.starts_with(kJournalHeader)) return std::nullopt;
    text.remove_prefix(std::string_view(kJournalHeader).size());
    const auto number = [&text](char end) -> std::optional<unsigned long long> {
        unsigned long long value = 0;
        const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || next == text.data() || next == text.data() + text.size() || *next != end) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(next - text.data()) + 1);
        return value;
    };
    const auto field = [&](char end) -> std::optional<std::string> {
        const auto length = number(':');
        if (!length || *length >= text.size() || text[*length] != end) return std::nullopt;
        std::string value(text.substr(0, *length));
        text.remove_prefix(*length + 1);
        if (!isPlainName(value)) return std::nullopt;
        return value;
    };
    std::vector<JournalEntry> entries;
    while (text != kJournalEnd) {
        const auto inode = number(' ');
        if (!inode) return std::nullopt;
        auto temporary = field(' ');
        if (!temporary || !isOurTemporary(*temporary)) return std::nullopt;
        auto finalName = field('\n');
        if (!finalName) return std::nullopt;
        entries.push_back({*inode, std::move(*temporary), std::move(*finalName)});
    }
    return entries;
}

// Whether a live writer holds the temporary: its lock cannot be had.
bool heldByAWriter(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // the lock, if taken, goes with it
    return held;
}

// The renames that finish a journal's commit, or nothing when any entry
// asks for what its writer could not have made: a temporary not made for
// its final name, a final name no set writes, a temporary that is not ours,
// held by a live writer or not the file recorded, a folder at a final name.
std::optional<std::vector<const JournalEntry*>> trustedRenames(int folder, const std::vector<JournalEntry>& entries) {
    std::vector<const JournalEntry*> renames;
    for (const JournalEntry& entry : entries) {
        if (finalNameOf(entry.temporaryName) != entry.finalName || !isSetFileName(entry.finalName)) return std::nullopt;
        struct stat atFinal{};
        const bool finalThere = ::fstatat(folder, entry.finalName.c_str(), &atFinal, AT_SYMLINK_NOFOLLOW) == 0;
        if (finalThere && S_ISDIR(atFinal.st_mode)) return std::nullopt;
        if (finalThere && S_ISREG(atFinal.st_mode) && atFinal.st_ino == entry.inode) continue;  // renamed before the crash
        struct stat temporary{};
        if (::fstatat(folder, entry.temporaryName.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(temporary.st_mode) ||
            temporary.st_ino != entry.inode || temporary.st_uid != ::geteuid() || heldByAWriter(folder, entry.temporaryName)) {
            return std::nullopt;
        }
        renames.push_back(&entry);
    }
    return renames;
}

// A journal recovery cannot trust, moved out of the way under a name of its
// own: kept for whoever wants to look, and no longer in a commit's way.
void setAside(const FolderHandle& folder, const std::string& name) {
    const std::string aside = name + kSetAsideTail + randomHex();
    ::renameat(folder.fd(), name.c_str(), folder.fd(), aside.c_str());
}

// Finishes the commit the journal `name` describes: its temporaries are
// whole and synced, so each file not yet at its final name is renamed
// there. Only a journal of ours is read: another user's, or anything but a
// regular file at the name, is left as it is.
void finishJournal(const FolderHandle& folder, const std::string& name) {
    struct stat status{};
    if (::fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || status.st_uid != ::geteuid()) return;
    if (S_ISLNK(status.st_mode)) {
        ::unlinkat(folder.fd(), name.c_str(), 0);  // a link of ours at the name is no journal
        return;
    }
    if (!S_ISREG(status.st_mode)) return;
    const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    std::string text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kJournalLimit) {
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    const auto entries = parseJournal(text);
    const auto renames = entries ? trustedRenames(folder.fd(), *entries) : std::nullopt;
    if (!renames) {
        setAside(folder, name);
        folder.sync();
        return;
    }
    for (const JournalEntry* entry : *renames) {
        ::renameat(folder.fd(), entry->temporaryName.c_str(), folder.fd(), entry->finalName.c_str());
    }
    folder.sync();
    ::unlinkat(folder.fd(), name.c_str(), 0);
    folder.sync();
}

// Removes every temporary of ours whose writer is gone: one it can lock.
// Runs under the folder's exclusive lock, so no temporary is being created.
void sweepTemporaries(const FolderHandle& folder) {
    const int listFd = ::dup(folder.fd());
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isOurTemporary(entry->d_name)) continue;
        const int fd = ::openat(folder.fd(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat status{};
        // Closing the descriptor drops the lock, and the name goes right after.
        // Another user's file is theirs to remove, whatever its name.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            stale.emplace_back(entry->d_name);
        }
        ::close(fd);
    }
    ::closedir(listing);
    for (const std::string& name : stale) ::unlinkat(folder.fd(), name.c_str(), 0);
}

void recover(const FolderHandle& folder) {
    if (folder.fd() < 0) return;
    finishJournal(folder, journalName());
    finishJournal(folder, kSharedJournalName);
    if (folder.listable()) sweepTemporaries(folder);
}

enum class Journal { written, failed, nameTaken };

// Writes the journal under a temporary name, syncs it and renames it into
// place; never over anything: a name recovery left taken is another's, or
// no file. Failed: errno set, and no journal is left.
Journal writeJournal(const FolderHandle& folder, const std::vector<JournalEntry>& entries) {
    const std::string name = journalName();
    struct stat status{};
    if (::fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return Journal::nameTaken;
    const QByteArray temporary = temporaryNameFor(QByteArray::fromStdString(name.substr(1)));
    const int fd = ::openat(folder.fd(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Journal::failed;
    const bool whole = writeWhole(fd, journalText(entries)) && ::fsync(fd) == 0;
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (whole && closed) {
        crashPoint(1);
        if (::renameat2(folder.fd(), temporary.constData(), folder.fd(), name.c_str(), RENAME_NOREPLACE) == 0 ||
            ((errno == EINVAL || errno == ENOSYS) && ::renameat(folder.fd(), temporary.constData(), folder.fd(), name.c_str()) == 0)) {
            folder.sync();
            return Journal::written;
        }
    }
    if (whole) error = errno;
    ::unlinkat(folder.fd(), temporary.constData(), 0);
    if (error == EEXIST) return Journal::nameTaken;
    errno = error;
    return Journal::failed;
}

// Where a file is replaced, the new one takes the old one's permissions and,
// where allowed, its owner: a rename would otherwise give the new file ours.
void keepModeOf(const QString& path, int fd) {
    struct stat old{};
    if (lstat(QFile::encodeName(path).constData(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    struct stat mine{};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
        // Not allowed (another's file, a group we are not in): the owner is ours, the mode still the old one.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

void setFolderNotice(std::function<void(const QString& line)> notice) {
    const std::lock_guard guard(noticeMutex());
    folderNotice() = std::move(notice);
}

FileSet::FileSet(QString folder) : folder_(std::move(folder)) {}

FileSet::~FileSet() {
    if (!committed_) removeTemporaries();
}

QString FileSet::finalPath(const QString& fileName) const { return QDir(folder_).filePath(fileName); }

void FileSet::stage(const QString& fileName, QByteArrayView bytes) {
    const QString path = finalPath(fileName);
    refuseFolderAt(path);
    const QByteArray encodedName = QFile::encodeName(fileName);
    QByteArray temporary;
    int fd = -1;
    {
        // Created and locked while no sweeper runs, so no sweeper can take
        // the new file for a crashed writer's.
        const FolderHandle folder(folder_);
        folder.lock(LOCK_SH, waitNoticed_);
        // O_EXCL with O_NOFOLLOW: the temporary is always a new file of our own.
        for (int attempt = 0; fd < 0; ++attempt) {
            temporary = temporaryNameFor(encodedName);
            fd = ::open(encodedPath(folder_, temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt == 16)) failWith(path, errno);
        }
        ::flock(fd, LOCK_EX);
    }
    const QByteArray temporaryPath = encodedPath(folder_, temporary);
    keepModeOf(path, fd);
    struct stat status{};
    const bool whole = writeWhole(fd, std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))) &&
                       ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
    if (!whole) {
        const int error = errno;
        ::unlink(temporaryPath.constData());
        ::close(fd);
        failWith(path, error);
    }
    const std::lock_guard lock(mutex_);
    staged_.push_back({fileName, temporary, fd, static_cast<unsigned long long>(status.st_ino)});
}

void FileSet::commit() {
    const std::lock_guard lock(mutex_);
    const FolderHandle folder(folder_);
    folder.lock(LOCK_EX, waitNoticed_);
    recover(folder);
    // No sweeper runs while the folder is locked, so the temporaries' own
    // locks can go now; close reports what a network file system could not store.
    for (Staged& file : staged_) {
        const int fd = std::exchange(file.fd, -1);
        if (::close(fd) != 0) {
            const int error = errno;
            const QString path = finalPath(file.fileName);
            removeTemporaries();
            failWith(path, error);
        }
    }
    if (staged_.empty()) {
        committed_ = true;
        return;
    }
    bool journaled = false;
    if (folder.fd() >= 0) {
        std::vector<JournalEntry> entries;
        for (const Staged& file : staged_) {
            entries.push_back({file.inode, file.temporaryName.toStdString(), QFile::encodeName(file.fileName).toStdString()});
        }
        const Journal journal = writeJournal(folder, entries);
        if (journal == Journal::failed) {
            const int error = errno;
            removeTemporaries();
            failWith(QDir(folder_).filePath(QString::fromStdString(journalName())), error);
        }
        // The set is still written whole, one rename after another; only a
        // crash in between is left for the next write to be seen.
        if (journal == Journal::nameTaken) {
            tellFolderNotice(QStringLiteral("%1: writing without a journal: %2 is not ours")
                                 .arg(folder_, QString::fromStdString(journalName())));
        }
        journaled = journal == Journal::written;
    }
    enum class Done { swapped, created, replaced };
    std::vector<Done> done;
    int step = 1;
    for (const Staged& file : staged_) {
        crashPoint(++step);
        const QString path = finalPath(file.fileName);
        const QByteArray target = QFile::encodeName(path);
        const QByteArray temporaryPath = encodedPath(folder_, file.temporaryName);
        int error = 0;
        struct stat status{};
        if (lstat(target.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            error = EISDIR;
        } else if (exchangeNames(temporaryPath.constData(), target.constData())) {
            done.push_back(Done::swapped);  // the old file now sits under the temporary name
            continue;
        } else if (errno == ENOENT || errno == EINVAL || errno == ENOSYS) {
            const bool existed = errno != ENOENT;
            if (::rename(temporaryPath.constData(), target.constData()) == 0) {
                done.push_back(existed ? Done::replaced : Done::created);
                continue;
            }
            error = errno;
        } else {
            error = errno;
        }
        // Undo in reverse order what can be undone, then report.
        for (std::size_t i = done.size(); i-- > 0;) {
            const Staged& undo = staged_[i];
            const QByteArray undoTarget = QFile::encodeName(finalPath(undo.fileName));
            const QByteArray undoTemporary = encodedPath(folder_, undo.temporaryName);
            if (done[i] == Done::swapped) {
                exchangeNames(undoTemporary.constData(), undoTarget.constData());
            } else if (done[i] == Done::created) {
                ::unlink(undoTarget.constData());
            }
        }
        // The journal would finish what was just undone.
        if (journaled) ::unlinkat(folder.fd(), journalName().c_str(), 0);
        removeTemporaries();
        folder.sync();
        failWith(path, error);
    }
    folder.sync();
    crashPoint(++step);
    if (journaled) ::unlinkat(folder.fd(), journalName().c_str(), 0);
    // What remains under the temporary names are the files that were replaced.
    removeTemporaries();
    committed_ = true;
}

void FileSet::removeTemporaries() {
    // Unlinked before closed: a sweeper that locks the file after the close finds no name to remove.
    for (const Staged& file : staged_) {
        ::unlink(encodedPath(folder_, file.temporaryName).constData());
        if (file.fd >= 0) ::close(file.fd);
    }
    staged_.clear();
}

void writeFileSet(const QString& folder, const std::vector<FileSetEntry>& entries, int atOnce) {
    FileSet set(folder);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto stopWith = [&](std::exception_ptr error) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::move(error);
        next = entries.size();  // start no further entry
    };
    const auto stageEntries = [&] {
        for (std::size_t i; (i = next++) < entries.size();) {
            try {
                set.stage(entries[i].fileName, entries[i].bytes());
            } catch (...) {
                stopWith(std::current_exception());
            }
        }
    };
    // Each lane stages entries until none is left; the lanes run on the
    // pipeline's pool, so they and the encodes inside them share its threads
    // and never make more busy threads than it was asked for.
    const std::size_t lanes = std::min<std::size_t>(std::max(atOnce, 1), entries.size());
    parallelFor(lanes, 1, [&](std::size_t, std::size_t) { stageEntries(); });
    if (failure) std::rethrow_exception(failure);
    set.commit();
}

namespace {

// A name as a message quotes it: a pattern may make names of megabytes.
QString clipped(const QString& text) { return QString::fromStdString(clippedText(text.toStdString())); }

}  // namespace

std::optional<QString> fileNameProblem(const QString& folder, const QString& fileName) {
    if (holdsControlCharacter(fileName)) {
        return QStringLiteral("the file name '%1' holds a control character").arg(clipped(printableText(fileName)));
    }
    // The folder may not exist yet: its nearest parent that does decides.
    QString existing = folder.isEmpty() ? QStringLiteral(".") : folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing) existing = QFileInfo(existing).path();
    const long limit = ::pathconf(QFile::encodeName(existing).constData(), _PC_NAME_MAX);
    const long longest = (limit > 0 ? limit : 255) - kTemporaryNameExtra;
    const qsizetype bytes = QFile::encodeName(fileName).size();
    if (bytes > longest) {
        return QStringLiteral("the file name '%1' is %2 bytes long; names in %3 can be at most %4")
            .arg(clipped(printableText(fileName)))
            .arg(bytes)
            .arg(printableText(folder))
            .arg(longest);
    }
    return std::nullopt;
}

void recoverFolder(const QString& folder) {
    const FolderHandle handle(folder);
    if (handle.fd() < 0) failWith(folder, handle.openError());
    std::atomic<bool> noticed{false};
    handle.lock(LOCK_EX, noticed);
    recover(handle);
}

}  // namespace corvane
