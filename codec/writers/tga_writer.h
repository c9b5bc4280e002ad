#pragma once

#include "codec/writers/map_writer.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// The largest side a TGA holds (its header has 16 bits for each).
inline constexpr int kMaxTgaSide = 65535;

/// Encodes width × height pixels, rows from the top, 8-bit RGBA with straight
/// alpha or 8-bit RGB (the layouts but 16-bit grey, which a TGA
/// cannot hold), as a run-length TGA 2.0 file: 32-bit true colour with 8
/// alpha bits (24-bit for RGB), rows stored
/// from the top (the header says so), each row's packets kept within it, and
/// the TGA 2.0 footer. Rows are packed on the pipeline's threads. Raises
/// CodecError when the size is empty, above kMaxTgaSide, or does not match
/// the bytes. Each of `texts` is an entry of the TGA 2.0 developer area
/// (tag 1, 2, …), holding its keyword, a NUL and its text; readers that do not
/// know our tags pass over them.
QByteArray encodeTga(ByteView pixels, int width, int height, PixelLayout layout = PixelLayout::rgba8,
                     const std::vector<FileText>& texts = {});

}  // namespace corvane
