#pragma once

// A user id of its own for a test that runs a child as another user (a task
// limit counts every process of that user on the machine). Each candidate is
// taken with a lock that every run of the suite honours, so two runs at once
// never share one, and is then checked to have no process on the machine.
// Held until destroyed; `valid()` is false when every candidate was taken.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace corvane::test {

class HeldUserId {
public:
    HeldUserId() {
        for (uid_t candidate = kFirst; candidate < kFirst + kCandidates; ++candidate) {
            const QByteArray lock =
                QFile::encodeName(QDir::temp().filePath(QStringLiteral("corvane-test-user-%1.lock").arg(candidate)));
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !anyProcessRunsAs(candidate)) {
                lock_ = fd;
                id_ = candidate;
                return;
            }
            ::close(fd);
        }
    }
    ~HeldUserId() {
        if (lock_ >= 0) ::close(lock_);
    }
    HeldUserId(const HeldUserId&) = delete;
    HeldUserId& operator=(const HeldUserId&) = delete;

    bool valid() const { return lock_ >= 0; }
    uid_t id() const { return id_; }

private:
    // Ids above the ranges Debian gives to people and system users.
    static constexpr uid_t kFirst = 61000;
    static constexpr uid_t kCandidates = 4000;

    // Whether a process's real, effective, saved or file-system id is `id`.
    static bool anyProcessRunsAs(uid_t id) {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (pid.isEmpty() || !pid.front().isDigit()) continue;
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly)) continue;
            for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
                if (!line.startsWith("Uid:")) continue;
                for (const QByteArray& field : line.mid(4).simplified().split(' ')) {
                    if (field.toULongLong() == id) return true;
                }
                break;
            }
        }
        return false;
    }

    int lock_ = -1;
    uid_t id_ = 0;
};

}  // namespace corvane::test
