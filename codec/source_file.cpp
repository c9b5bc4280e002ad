/*
 * Opens a path, checks on the open descriptor that it is a regular file, and only then reads it.
 * Both readers go through openRegularFile, so they refuse the same paths with the same reasons.
 */
#include "codec/source_file.h"

#include "codec/codec_error.h"
#include "codec/memory_budget.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

[[noreturn]] void refuse(const QString& reason) { throw CodecError(QString(), reason); }

[[noreturn]] void refuseWithSystemReason(int error) {
    refuse(QString::fromStdString(std::system_category().message(error)));
}

}  // namespace

void openRegularFile(QFile& file, const QString& path) {
    // Without O_NONBLOCK, opening a FIFO that nobody writes to would not return.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) refuseWithSystemReason(errno);
    // On success the QFile owns the descriptor and closes it, also when a check below throws; on
    // failure it is still ours to close.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        refuse(file.errorString());
    }
    // fstat asks about the file already open, so a path replaced meanwhile cannot change the
    // answer.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) refuseWithSystemReason(errno);
    if (S_ISDIR(info.st_mode)) refuseWithSystemReason(EISDIR);
    if (!S_ISREG(info.st_mode)) refuse(QStringLiteral("not a regular file"));
}

QByteArray readSmallFile(const QString& path, qint64 mostBytes) {
    QFile file;
    openRegularFile(file, path);
    const auto tooLarge = [&](qint64 size) {
        refuse(QStringLiteral("too large: %1; at most %2")
                   .arg(byteCountText(static_cast<std::uint64_t>(size), Rounding::up),
                        byteCountText(static_cast<std::uint64_t>(mostBytes), Rounding::down)));
    };
    if (file.size() > mostBytes) tooLarge(file.size());
    // One byte past the limit reveals growth since the size check: with a limit of 1000, reading
    // 1001 bytes means refusal.
    QByteArray bytes = file.read(mostBytes + 1);
    if (file.error() != QFileDevice::NoError) refuse(file.errorString());
    if (bytes.size() > mostBytes) tooLarge(bytes.size());
    return bytes;
}

QByteArray readSourceFile(const QString& path) {
    QFile file;
    openRegularFile(file, path);
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so a read cut short by an error shows only here.
    if (file.error() != QFileDevice::NoError) refuse(file.errorString());
    return bytes;
}

}  // namespace corvane
