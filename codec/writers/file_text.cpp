#include "codec/writers/file_text.h"

#include "codec/writers/map_writer.h"

#include <QFile>

namespace corvane {

std::optional<QByteArray> readFileText(const QString& path, const std::string& keyword) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(8);
    file.close();
    return mapWriterForHead(head).readText(path, keyword);
}

}  // namespace corvane
