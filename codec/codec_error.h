#pragma once

#include <QString>

#include <stdexcept>

namespace corvane {

/// A decode, encode or write that failed. what() reads "path: reason", or just
/// the reason when no file is involved (bytes in memory).
class CodecError : public std::runtime_error {
public:
    CodecError(const QString& path, const QString& reason)
        : std::runtime_error((path.isEmpty() ? reason : path + QStringLiteral(": ") + reason).toStdString()),
          path_(path),
          reason_(reason) {}

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
};

}  // namespace corvane
