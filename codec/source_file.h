#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace corvane {

/// The whole content of the file at `path`, read as a source image. Only a
/// regular file is read: a FIFO would wait for a writer forever and a device
/// such as /dev/zero would never end. Raises CodecError with the reason alone
/// ("No such file or directory", "not a regular file"); callers name the file.
QByteArray readSourceFile(const QString& path);

/// Opens `file` on the file at `path` for reading, as readSourceFile does:
/// only a regular file, and never waiting on a FIFO to open. Raises
/// CodecError as readSourceFile does.
void openRegularFile(QFile& file, const QString& path);

}  // namespace corvane
