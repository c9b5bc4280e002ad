/*
 * Writes a single file through FileSet as a set of one, staged in the target's own folder and put
 * in place by commit().
 */
#include "codec/atomic_file.h"

#include "codec/codec_error.h"
#include "codec/file_set.h"

#include <QFileInfo>

namespace corvane {

void writeFileAtomically(const QString& path, QByteArrayView bytes) {
    const QFileInfo info(path);
    try {
        FileSet set(info.path());
        set.stage(info.fileName(), bytes);
        set.commit();
    } catch (const CodecError& e) {
        throw CodecError(path, e.reason());  // named as the caller gave it
    }
}

}  // namespace corvane
