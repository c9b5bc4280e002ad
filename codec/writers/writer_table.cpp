/*
 * Keeps the one table of map formats and finds an entry by format or by a file's first bytes. The
 * table is built on first use and lives until the program ends, so returned references stay valid.
 */
#include "codec/writers/map_writer.h"

#include <algorithm>

namespace corvane {

// One per record file.
MapWriter pngWriter();
MapWriter tgaWriter();
MapWriter tiffWriter();
MapWriter openExrWriter();

int bytesPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::rgba8: return 4;
        case PixelLayout::rgb8: return 3;
        case PixelLayout::grey16: return 2;
        case PixelLayout::rgb16: return 6;
    }
    return 4;
}

bool MapWriter::holds(PixelLayout layout) const { return std::find(layouts.begin(), layouts.end(), layout) != layouts.end(); }

const std::vector<MapWriter>& allMapWriters() {
    static const std::vector<MapWriter> writers{pngWriter(), tgaWriter(), tiffWriter(), openExrWriter()};
    return writers;
}

const MapWriter& mapWriter(MapFileFormat format) {
    for (const MapWriter& writer : allMapWriters()) {
        if (writer.format == format) return writer;
    }
    // PNG, the table's first entry, answers for a format without a record.
    return allMapWriters().front();
}

const MapWriter& mapWriterForHead(QByteArrayView head) {
    const MapWriter* unsigned_ = nullptr;
    for (const MapWriter& writer : allMapWriters()) {
        // Only remembered, so a matching signature later in the table still wins; the TGA record,
        // for one, sets no signature.
        if (writer.signatures.isEmpty()) unsigned_ = &writer;
        for (const QByteArray& signature : writer.signatures) {
            if (head.startsWith(signature)) return writer;
        }
    }
    return unsigned_ ? *unsigned_ : allMapWriters().front();
}

}  // namespace corvane
