#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

/// Files written into one folder as a whole. Each file is first staged: its
/// bytes go to a hidden temporary file beside its final name (".NAME.HEX.tmp"),
/// written whole and synced to disk. commit() then renames every staged file
/// into place. Until commit() succeeds no file at a final name changes, and a
/// set that is dropped without committing removes its temporaries.
///
/// The rule every writer into a folder keeps, so that sets stay whole through
/// rivals and crashes:
/// - A commit holds an exclusive flock on the folder itself (a descriptor of
///   the directory; no lock file) from before its journal to after its last
///   rename: two writers into one folder commit one after the other, each a
///   whole set, the later one's last.
/// - A temporary is created under a shared flock of the folder and holds an
///   exclusive flock of its own until its set ends. So a writer that holds the
///   folder's exclusive lock and can lock a temporary knows its owner is gone.
/// - Before its first rename a commit writes and syncs a journal,
///   ".corvane-set.journal", naming each staged temporary, its final name and
///   its inode; it renames, syncs the folder and removes the journal. The
///   temporaries are complete and synced by then, so a journal left by a
///   crash is finished forwards: an entry whose final name holds the recorded
///   inode is done, one whose temporary still holds it is renamed.
/// - Every commit, under the folder's lock and before its own journal, first
///   finishes a journal it finds and then removes the temporaries of ours that
///   no live writer holds. A crash at any moment therefore leaves, after the
///   next write into the folder, one whole set and no temporary.
///
/// A final name is replaced as a name: an existing symbolic link there is
/// replaced by the new file, and the file it points to is never written. A
/// file that is replaced keeps its permission bits, and its owner and group
/// where the process may set them; new files follow the umask. Failures raise
/// CodecError naming the final path and the system's reason ("No space left
/// on device").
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
        QByteArray temporaryName;  ///< in the folder, encoded for the file system
        int fd = -1;               ///< open and flocked until the set ends
        unsigned long long inode = 0;
    };
    void removeTemporaries();

    QString folder_;
    std::mutex mutex_;  // guards staged_
    std::vector<Staged> staged_;
    bool committed_ = false;
    std::atomic<bool> waitNoticed_{false};  ///< the wait for another writer was told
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
/// time, on the pipeline's pool (within its thread count), so that one file's
/// encoding overlaps another's writing; after a failure no further entry
/// starts. A pool thread that cannot be started raises ThreadStartError
/// before any entry is made, and nothing is committed.
void writeFileSet(const QString& folder, const std::vector<FileSetEntry>& entries, int atOnce = 1);

/// Called with a line for the user ("waiting for another writer of DIR",
/// once per set after a second of waiting, which then goes on; "DIR:
/// writing without a journal: NAME is not ours"). Set once at start
/// (corvane-bake prints the line); none by default.
void setFolderNotice(std::function<void(const QString& line)> notice);

/// What our temporaries add to a final name: the name of the temporary of a
/// `n`-byte name is n + kTemporaryNameExtra bytes long.
inline constexpr int kTemporaryNameExtra = 22;  // "." + "." + 16 hex digits + ".tmp"

/// Why `fileName` cannot be written into `folder` as part of a set, or
/// nothing when it can: a control character, or a name that with our
/// temporary's additions is longer than the folder's file system allows
/// (pathconf _PC_NAME_MAX of the folder, or of its nearest existing parent
/// when it does not exist yet). Reads no file.
std::optional<QString> fileNameProblem(const QString& folder, const QString& fileName);

/// Finishes an unfinished commit in `folder` and removes stale temporaries,
/// as every commit does first (corvane-bake --recover). Raises CodecError
/// when the folder cannot be locked.
void recoverFolder(const QString& folder);

}  // namespace corvane
