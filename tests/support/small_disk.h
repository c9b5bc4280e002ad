#pragma once

// A real, small file system for tests of a full disk: a tmpfs mounted over a
// temporary folder. Mounting needs root (or CAP_SYS_ADMIN); elsewhere the
// disk is not available and the test skips.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace corvane::test {

class SmallDisk {
public:
    explicit SmallDisk(const char* size = "1m") {
        const QByteArray options = QByteArray("size=") + size;
        mounted_ = dir_.isValid() &&
                   ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    static constexpr const char* kSkipMessage = "no small file system: mounting a tmpfs needs root";

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace corvane::test
