#include "codec/file_set.h"

#include "codec/codec_error.h"
#include "codec/printable_text.h"
#include "pipeline/clipped_text.h"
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

constexpr char kJournalName[] = ".corvane-set.journal";
constexpr char kJournalHeader[] = "corvane-set 1\n";
constexpr char kJournalEnd[] = "end\n";
// A journal names at most a few files; anything longer is not one of ours.
constexpr qsizetype kJournalLimit = 1 << 20;

QString systemReason(int error) { return QString::fromStdString(std::system_category().message(error)); }

[[noreturn]] void failWith(const QString& path, int error) { throw CodecError(path, systemReason(error)); }

QByteArray encodedPath(const QString& folder, const QByteArray& name) {
    return QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder) + '/' + name;
}

// A new, hidden name beside the final one, so a crash leaves no file that
// looks like a map and the rename never crosses file systems.
QByteArray temporaryNameFor(const QByteArray& fileName) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
    return '.' + fileName + '.' + QByteArray(hex, 16) + ".tmp";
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

std::function<void(const QString&)>& waitNotice() {
    static std::function<void(const QString&)> notice;
    return notice;
}

// A descriptor of the folder itself: what its lock, its sync and its listing
// go through. Not open (-1) where the folder cannot be opened for reading (a
// folder of mode 0300): sets are then written without lock or recovery.
class FolderHandle {
public:
    explicit FolderHandle(const QString& folder)
        : fd_(::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }

    // Shared while a temporary is created, exclusive for a commit. A file
    // system without flock leaves the set unlocked, as before locks existed.
    // After a second of waiting the notice is given, once per `noticed`.
    void lock(int operation, const QString& folder, std::atomic<bool>& noticed) const {
        if (fd_ < 0 || ::flock(fd_, operation | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::flock(fd_, operation | LOCK_NB) == 0) return;
        }
        if (!noticed.exchange(true)) {
            std::function<void(const QString&)> notice;
            {
                const std::lock_guard guard(noticeMutex());
                notice = waitNotice();
            }
            if (notice) notice(folder);
        }
        while (::flock(fd_, operation) != 0 && errno == EINTR) {
        }
    }

    void sync() const {
        if (fd_ >= 0) ::fsync(fd_);  // failing: the renames stand; only their durability is unconfirmed
    }

private:
    int fd_;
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

std::optional<unsigned long long> inodeAt(int folder, const std::string& name, bool regularOnly) {
    struct stat status{};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (regularOnly && !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<unsigned long long>(status.st_ino);
}

// Finishes the commit a journal describes: its temporaries are whole and
// synced, so each file not yet at its final name is renamed there.
void finishJournal(const FolderHandle& folder) {
    const int fd = ::openat(folder.fd(), kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) ::unlinkat(folder.fd(), kJournalName, 0);  // a link at our name is no journal
        return;
    }
    struct stat status{};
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
    if (const auto entries = parseJournal(text)) {
        for (const JournalEntry& entry : *entries) {
            if (inodeAt(folder.fd(), entry.finalName, false) == entry.inode) continue;  // renamed before the crash
            if (inodeAt(folder.fd(), entry.temporaryName, true) != entry.inode) continue;  // gone: nothing to finish
            ::renameat(folder.fd(), entry.temporaryName.c_str(), folder.fd(), entry.finalName.c_str());
        }
        folder.sync();
    }
    ::unlinkat(folder.fd(), kJournalName, 0);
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
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            stale.emplace_back(entry->d_name);
        }
        ::close(fd);
    }
    ::closedir(listing);
    for (const std::string& name : stale) ::unlinkat(folder.fd(), name.c_str(), 0);
}

void recover(const FolderHandle& folder) {
    if (folder.fd() < 0) return;
    finishJournal(folder);
    sweepTemporaries(folder);
}

// Writes the journal under a temporary name, syncs it and renames it into
// place. False with errno set on failure, leaving no journal.
bool writeJournal(const FolderHandle& folder, const std::vector<JournalEntry>& entries) {
    const QByteArray temporary = temporaryNameFor(QByteArray(kJournalName + 1));
    const int fd = ::openat(folder.fd(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool whole = writeWhole(fd, journalText(entries)) && ::fsync(fd) == 0;
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (whole && closed) {
        crashPoint(1);
        if (::renameat(folder.fd(), temporary.constData(), folder.fd(), kJournalName) == 0) {
            folder.sync();
            return true;
        }
    }
    if (whole) error = errno;
    ::unlinkat(folder.fd(), temporary.constData(), 0);
    errno = error;
    return false;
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

void setFolderWaitNotice(std::function<void(const QString& folder)> notice) {
    const std::lock_guard guard(noticeMutex());
    waitNotice() = std::move(notice);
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
        folder.lock(LOCK_SH, folder_, waitNoticed_);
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
    folder.lock(LOCK_EX, folder_, waitNoticed_);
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
    if (folder.fd() >= 0) {
        std::vector<JournalEntry> entries;
        for (const Staged& file : staged_) {
            entries.push_back({file.inode, file.temporaryName.toStdString(), QFile::encodeName(file.fileName).toStdString()});
        }
        if (!writeJournal(folder, entries)) {
            const int error = errno;
            removeTemporaries();
            failWith(QDir(folder_).filePath(QString::fromLatin1(kJournalName)), error);
        }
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
        if (folder.fd() >= 0) ::unlinkat(folder.fd(), kJournalName, 0);
        removeTemporaries();
        folder.sync();
        failWith(path, error);
    }
    folder.sync();
    crashPoint(++step);
    if (folder.fd() >= 0) ::unlinkat(folder.fd(), kJournalName, 0);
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
    std::atomic<bool> noticed{false};
    handle.lock(LOCK_EX, folder, noticed);
    recover(handle);
}

}  // namespace corvane
