#pragma once

#include "codec/writers/map_writer.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// A grey map as an OpenEXR file: one 32-bit float channel "Y" holding the
/// field's values as they are (a height keeps its precision), ZIP
/// compression, rows top to bottom. Raises CodecError when the size does not
/// match the field. Each of `texts` becomes a string attribute of the header
/// named after its keyword.
QByteArray encodeExrGrey(const Field& field, int width, int height, const std::vector<FileText>& texts = {});

/// A colour map (the normal map) as an OpenEXR file: 32-bit float channels
/// R, G and B holding the RGBA8 map's encoded values scaled to 0 to 1, ZIP
/// compression. Raises CodecError when the size does not match the bytes.
QByteArray encodeExrRgb(ByteView rgba, int width, int height, const std::vector<FileText>& texts = {});

}  // namespace corvane
