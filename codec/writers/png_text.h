#pragma once

// Text chunks of PNG files: what made a file, and how, travels inside it.

#include "codec/writers/map_writer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <string>

namespace corvane {

/// A text's chunk data as the file holds it (without length, type and CRC).
QByteArray pngTextChunkData(const FileText& text);

/// The text of the first tEXt or uncompressed iTXt chunk called `keyword`
/// among the chunks before the image data, or nothing: no such chunk, a file
/// that is no PNG, cannot be read, or whose chunks are cut off or fail their
/// CRC. Reads only the chunks before the first IDAT, and at most a few MiB.
std::optional<QByteArray> readPngText(const QString& path, const std::string& keyword);
/// The same through an open file, read from where it stands (its start).
std::optional<QByteArray> readPngText(QFile& file, const std::string& keyword);

/// The same, of PNG bytes in memory.
std::optional<QByteArray> findPngText(const QByteArray& png, const std::string& keyword);

}  // namespace corvane
