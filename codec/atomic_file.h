#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

/// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
/// renames it into place. A failure leaves no partial file and leaves any
/// existing file at `path` untouched. Raises CodecError with the path and reason.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace corvane
