#include "codec/writers/file_text.h"

#include "codec/codec_error.h"
#include "codec/material/material_textures.h"
#include "codec/source_file.h"
#include "codec/writers/map_writer.h"

#include <QFile>

namespace corvane {

std::optional<QByteArray> readFileText(const QString& path, const std::string& keyword) {
    // A FIFO, socket or device at a map's name holds no text of ours: it is
    // not up to date, and opening it must not wait for a writer.
    QFile file;
    try {
        openRegularFile(file, path);
    } catch (const CodecError&) {
        return std::nullopt;
    }
    const QByteArray head = file.read(8);
    // A material is a few KiB of text; anything larger is no material of ours.
    if (looksLikeMaterialFile(head) && file.size() < (1 << 20) && file.seek(0)) {
        if (auto text = materialFileText(file.readAll(), keyword)) return text;
    }
    if (!file.seek(0)) return std::nullopt;
    return mapWriterForHead(head).readText(file, keyword);
}

}  // namespace corvane
