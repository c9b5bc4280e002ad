#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace corvane {

/// Files written into one folder as a whole. Each file is first staged: its
/// bytes go to a hidden temporary file beside its final name, written whole
/// and synced to disk. commit() then renames every staged file into place.
/// Until commit() succeeds no file at a final name changes, and a set that is
/// dropped without committing removes its temporaries.
///
/// A final name is replaced as a name: an existing symbolic link there is
/// replaced by the new file, and the file it points to is never written.
/// Failures raise CodecError naming the final path and the system's reason
/// ("No space left on device").
class FileSet {
public:
    explicit FileSet(QString folder);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    /// The path `fileName` gets inside the folder.
    QString finalPath(const QString& fileName) const;

    /// Writes `bytes` to a new temporary file for `fileName` and syncs it.
    /// Several threads may stage files of one set at once.
    void stage(const QString& fileName, QByteArrayView bytes);

    /// Renames every staged file to its final name and syncs the folder.
    /// When a rename fails, the renames already done are undone where the
    /// file system can swap two names (Linux: ext4, tmpfs, btrfs, xfs and
    /// most others), so the folder is left as it was; the temporaries go.
    void commit();

private:
    struct Staged {
        QString fileName;
        QByteArray temporaryPath;  ///< encoded for the file system
    };
    void removeTemporaries();

    QString folder_;
    std::mutex mutex_;  // guards staged_
    std::vector<Staged> staged_;
    bool committed_ = false;
};

/// One file of a set: its name in the folder and how to make its bytes.
struct FileSetEntry {
    QString fileName;
    std::function<QByteArray()> bytes;
};

/// Makes and stages every entry, then commits: either every file is in place
/// afterwards, or the folder's files are as they were and CodecError is
/// raised. A failure of an entry's own `bytes` passes through unchanged, with
/// the same clean-up. Up to `atOnce` entries are made and staged at the same
/// time, each on a thread of its own, so that one file's encoding overlaps
/// another's writing; after a failure no further entry starts.
void writeFileSet(const QString& folder, const std::vector<FileSetEntry>& entries, int atOnce = 1);

}  // namespace corvane
