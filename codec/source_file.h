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

/// The whole content of a regular file expected to be small (a settings
/// file): one larger than `mostBytes` is refused by its size before it is
/// read ("too large: 3.0 GB; at most 1.0 MB"), and at most `mostBytes` + 1
/// bytes are ever read, so that a sparse or growing file costs nothing.
/// Raises CodecError as readSourceFile does.
QByteArray readSmallFile(const QString& path, qint64 mostBytes);

}  // namespace corvane
