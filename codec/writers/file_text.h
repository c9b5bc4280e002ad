#pragma once

// The texts our writers store in a map file (what made it, and how), read back
// from any format they write.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace corvane {

/// The text stored under `keyword` in the file at `path`, told by its first
/// bytes (the writer records' signatures): a PNG's tEXt or iTXt chunk, a TIFF's tag (tiffTextTag), an OpenEXR
/// header's string attribute, a TGA's developer-area entry, a material's own place
/// (codec/material/material_textures.h). Nothing when the
/// file is missing, of another format, damaged, or holds no such text.
std::optional<QByteArray> readFileText(const QString& path, const std::string& keyword);

}  // namespace corvane
