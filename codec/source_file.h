#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

/// The whole content of the file at `path`, read as a source image. Only a
/// regular file is read: a FIFO would wait for a writer forever and a device
/// such as /dev/zero would never end. Raises CodecError with the reason alone
/// ("No such file or directory", "not a regular file"); callers name the file.
QByteArray readSourceFile(const QString& path);

}  // namespace corvane
