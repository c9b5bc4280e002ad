#pragma once

#include "codec/writers/map_writer.h"
#include "pipeline/shared_array.h"

#include <QByteArray>

namespace corvane {

/// Encodes width × height pixels in one of the layouts (8-bit
/// RGBA with straight alpha, 8-bit RGB, 16-bit grey), rows top to bottom, as
/// a TIFF of the same samples: Deflate with the horizontal predictor, in
/// strips deflated side by side on the pipeline's threads. Raises CodecError
/// when the size is empty or does not match the bytes. `texts` go into the
/// file's ASCII tags, each in the tag tiffTextTag names for its keyword.
QByteArray encodeTiff(ByteView pixels, int width, int height, PixelLayout layout = PixelLayout::rgba8,
                      const std::vector<FileText>& texts = {});

/// The tag a text of `keyword` is stored in: "Software" in Software, the
/// provenance in ImageDescription, as other TIFF tools show them; 0 for a
/// keyword that has no tag (such a text is not written).
int tiffTextTag(const std::string& keyword);

}  // namespace corvane
