#pragma once

// One record per map file format: everything the codec knows about writing
// it, beside the readers' records (codec/formats/image_format.h).
//
// What a record owes the export (codec/map_export.cpp) and the update check
// (codec/writers/file_text.cpp), which use these parts and nothing else:
// 1. format: its row in the names table (pipeline/export_maps.h), which gives
//    the name --format takes, the extension and the label the window shows.
// 2. signatures: the first bytes of every file it writes; a record whose
//    files are told by their end instead (TGA's footer) has none, and its
//    readText checks that end itself.
// 3. layouts and floatFields: what it can hold. encode is handed only those
//    layouts; with floatFields, the grey maps come as their float fields.
//    sixteenBitRefusal: why it refuses 16-bit maps (empty: it takes them).
//    compresses: whether the compression choice changes its bytes.
// 4. encode: the file's bytes, in memory, from pixels rows top to bottom (or
//    a grey field), carrying options.texts where readText finds them again.
//    Raises CodecError (without a path) for a size or layout it cannot hold,
//    std::bad_alloc when memory runs out. Uses the pipeline's threads; the
//    bytes are the same whatever their number.
// 5. encodeBytesPerPixel: what one encode holds at its peak beyond the map
//    it is handed, per pixel, its file included (measured with
//    bench/writer_memory on noise, the worst case, on all cores); a bake's
//    memory budget counts it, and as many encodes run at once as memory holds.
// 6. readText: the text stored under a keyword in a file of this format,
//    or nothing (another format, damaged, no such text). It is handed the
//    file open for reading at its start, a regular file (readFileText opens
//    nothing else, so that a FIFO at a map's name never blocks), and reads
//    it through that handle alone: only what it needs, never allocating by a
//    claimed size beyond a few MiB.
//
// Adding an output format is one record file in codec/writers/ (its encode
// and readText), one row in the table of codec/writers/writer_table.cpp and
// one row in the names table.

#include "pipeline/export_maps.h"
#include "pipeline/export_options.h"
#include "pipeline/shared_array.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace corvane {

/// How the pixels handed to a writer are laid out, and so what is written.
enum class PixelLayout {
    rgba8,   ///< 4 bytes per pixel, R, G, B, A (straight alpha): PNG colour type 6, 8 bits
    rgb8,    ///< 3 bytes per pixel, R, G, B: PNG colour type 2, 8 bits
    grey16,  ///< 2 bytes per pixel, one std::uint16_t in the machine's byte order: PNG colour type 0, 16 bits
    rgb16,   ///< 6 bytes per pixel, R, G, B as std::uint16_t in the machine's byte order: PNG colour type 2, 16 bits
};

/// Bytes per pixel of the layout.
int bytesPerPixel(PixelLayout layout);

/// One text a file carries (what made it, and how): a PNG's tEXt or, when
/// `international`, iTXt chunk (UTF-8, uncompressed, no language tag); a
/// TIFF's tag, an OpenEXR string attribute, a TGA developer-area entry.
struct FileText {
    std::string keyword;  ///< 1 to 79 printable Latin-1 characters
    QByteArray text;
    bool international = false;
};

/// Everything about a written file besides its pixels.
struct WriteOptions {
    PixelLayout layout = PixelLayout::rgba8;
    PngCompression compression = PngCompression::balanced;  ///< PNG's alone; the others have one way
    std::vector<FileText> texts;  ///< in order
};

/// What a writer encodes: pixels in options.layout, or a grey map's float
/// field for a writer that holds floats.
struct MapImage {
    ByteView pixels;               ///< rows top to bottom; empty when `field` is given
    const Field* field = nullptr;  ///< one float per pixel, as the bake made it
    int width = 0;
    int height = 0;
};

/// A kind of map file the export writes.
struct MapWriter {
    MapFileFormat format = MapFileFormat::png;
    QList<QByteArray> signatures;
    std::vector<PixelLayout> layouts;
    bool floatFields = false;
    std::string sixteenBitRefusal;
    int encodeBytesPerPixel = 0;
    /// Whether WriteOptions::compression changes its bytes (PNG's alone).
    bool compresses = false;

    QByteArray (*encode)(const MapImage& image, const WriteOptions& options) = nullptr;
    std::optional<QByteArray> (*readText)(QFile& file, const std::string& keyword) = nullptr;

    bool holds(PixelLayout layout) const;
};

/// Every record, in the names table's order.
const std::vector<MapWriter>& allMapWriters();
/// The record of `format`.
const MapWriter& mapWriter(MapFileFormat format);
/// The record whose signature starts `head`; else the one without signatures
/// (whose readText tells its files by their end).
const MapWriter& mapWriterForHead(QByteArrayView head);

}  // namespace corvane
