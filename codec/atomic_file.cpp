#include "codec/atomic_file.h"

#include "codec/codec_error.h"

#include <QSaveFile>

namespace corvane {

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Writing in place when no temporary file can be made would truncate the
    // existing file before the new bytes are safe.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) throw CodecError(path, file.errorString());
    // Flushed here because commit() in Qt 6.4 does not notice a failure of its
    // own final flush and would rename a truncated file into place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw CodecError(path, reason);
    }
    // commit() syncs and renames; the temporary file is removed if that fails.
    if (!file.commit()) throw CodecError(path, file.errorString());
}

}  // namespace corvane
