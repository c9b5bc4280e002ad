#include "codec/file_set.h"

#include "codec/codec_error.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <exception>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace corvane {

namespace {

QString systemReason(int error) { return QString::fromStdString(std::system_category().message(error)); }

[[noreturn]] void failWith(const QString& path, int error) { throw CodecError(path, systemReason(error)); }

// A new, hidden name beside the final one, so a crash leaves no file that
// looks like a map and the rename never crosses file systems.
QByteArray temporaryNameFor(const QString& folder, const QString& fileName) {
    const QString name = QStringLiteral(".%1.%2.tmp").arg(fileName).arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                                         QLatin1Char('0'));
    return QFile::encodeName(QDir(folder).filePath(name));
}

// A folder at a final name would be swapped away by an exchange of names;
// refuse it as rename itself would.
void refuseFolderAt(const QString& path) {
    struct stat status{};
    if (lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)) failWith(path, EISDIR);
}

bool writeWhole(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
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

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the renames stand; only their durability is unconfirmed
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileSet::FileSet(QString folder) : folder_(std::move(folder)) {}

FileSet::~FileSet() {
    if (!committed_) removeTemporaries();
}

QString FileSet::finalPath(const QString& fileName) const { return QDir(folder_).filePath(fileName); }

void FileSet::stage(const QString& fileName, QByteArrayView bytes) {
    const QString path = finalPath(fileName);
    refuseFolderAt(path);
    QByteArray temporary;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW: the temporary is always a new file of our own.
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryNameFor(folder_, fileName);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 16)) failWith(path, errno);
    }
    const bool whole = writeWhole(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    // close reports what a network file system could not store.
    const bool closed = ::close(fd) == 0;
    if (!whole || !closed) {
        const int error = whole ? errno : writeError;
        ::unlink(temporary.constData());
        failWith(path, error);
    }
    const std::lock_guard lock(mutex_);
    staged_.push_back({fileName, temporary});
}

void FileSet::commit() {
    const std::lock_guard lock(mutex_);
    enum class Done { swapped, created, replaced };
    std::vector<Done> done;
    for (const Staged& file : staged_) {
        const QString path = finalPath(file.fileName);
        const QByteArray target = QFile::encodeName(path);
        int error = 0;
        struct stat status{};
        if (lstat(target.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            error = EISDIR;
        } else if (exchangeNames(file.temporaryPath.constData(), target.constData())) {
            done.push_back(Done::swapped);  // the old file now sits under the temporary name
            continue;
        } else if (errno == ENOENT || errno == EINVAL || errno == ENOSYS) {
            const bool existed = errno != ENOENT;
            if (::rename(file.temporaryPath.constData(), target.constData()) == 0) {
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
            if (done[i] == Done::swapped) {
                exchangeNames(undo.temporaryPath.constData(), undoTarget.constData());
            } else if (done[i] == Done::created) {
                ::unlink(undoTarget.constData());
            }
        }
        removeTemporaries();
        failWith(path, error);
    }
    // What remains under the temporary names are the files that were replaced.
    removeTemporaries();
    committed_ = true;
    syncFolder(folder_);
}

void FileSet::removeTemporaries() {
    for (const Staged& file : staged_) ::unlink(file.temporaryPath.constData());
    staged_.clear();
}

void writeFileSet(const QString& folder, const std::vector<FileSetEntry>& entries, int atOnce) {
    FileSet set(folder);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto stageEntries = [&] {
        for (std::size_t i; (i = next++) < entries.size();) {
            try {
                set.stage(entries[i].fileName, entries[i].bytes());
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next = entries.size();  // start no further entry
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(std::max(atOnce, 1), entries.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < helpers; ++t) threads.emplace_back(stageEntries);
    stageEntries();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
    set.commit();
}

}  // namespace corvane
