#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvane {

/// Replaces the file at `path` with `bytes` as a set of one file (see
/// FileSet): written to a temporary beside it, synced, then renamed over the
/// name, never written through a symbolic link. A failure leaves no partial
/// file and any file at `path` untouched. Raises CodecError with the path and
/// the system's reason.
void writeFileAtomically(const QString& path, QByteArrayView bytes);

}  // namespace corvane
