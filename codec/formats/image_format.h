#pragma once

// One record per image format: everything the codec knows about reading it.
//
// What a record owes the decoder (codec/image_decoder.cpp), which calls its
// parts in this order and nothing else:
// 1. probe: true when the bytes carry this format's signature. Reads only
//    what it needs; never allocates by a claimed size. probeByName, for a
//    format without a signature, is asked only when no record's signature
//    matched: the file's name and a header that reads as the format's.
//    Records without either are found by Qt's content detection instead,
//    through qtFormat and qtAliases.
// 2. readHeader: the size and the sample type, before any pixel buffer: the
//    claimed width and height (after any turn the decode will make) and the
//    bytes per pixel the decoder and its conversions hold at most. Raises
//    CodecError (without a path) for a header that cannot be read.
// 3. isShort (optional): true when the file is too short to hold the pixels
//    its header claims, for decoders that would otherwise hand back rows they
//    never read. Must be a cheap lower bound: a whole file is never short.
// 4. decode: the first frame, at the header's size, as a QImage in any format
//    codec/premultiply.h converts (8 or 16 bits, or float). Called only once
//    the size is accepted; `bufferBytes` is the most its pixel buffer may
//    take (the header's claim, or what memory allows when the size is unknown). Raises CodecError (without a path): "truncated or
//    corrupt image" for a cut file, "unsupported or corrupt image: …" for
//    anything else it cannot read.
// The decoder then applies the same rules to every format: floats as data,
// 16 bits kept, colour premultiplied exactly.
// 5. decodeStraight (optional), asked before decode: the pixels already in
//    the form the bake reads, premultiplied by those same rules, for a
//    format that can skip the QImage and its conversions; nothing when this
//    file should take decode's road instead (decode then decides what the
//    file gives, including its errors).
//
// Adding a format is one record file in codec/formats/ and one row in the
// table of codec/formats/format_table.cpp.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "pipeline/shared_array.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

/// Which decoder reads a format.
enum class ImageDecoderKind {
    qt,   ///< Qt's own readers and its image format plugins
    stb,  ///< stb_image, for formats Qt cannot read or reads badly
    own,  ///< read by the record itself, or by a library of its own
};

/// The encoded file as the records see it.
struct EncodedImage {
    QByteArray bytes;  ///< the whole file
    QString fileName;  ///< its name, without folders; empty for bytes from no file
};

/// What a header tells before any pixel is decoded.
struct ImageHeader {
    qint64 width = 0;
    qint64 height = 0;
    /// False for readers that learn the size only while decoding (MNG): then
    /// the decode is bounded by the memory at hand instead.
    bool sizeKnown = true;
    /// The most the decoder's buffers and its conversions hold per pixel.
    int decoderBytesPerPixel = 4;

    /// The size, once accepted (it then fits an int).
    QSize size() const { return {static_cast<int>(width), static_cast<int>(height)}; }
};

/// A frame read straight into the bake's form (see codec/image_decoder.h).
struct SourceFrame {
    int width = 0;
    int height = 0;
    Bytes rgba;    ///< premultiplied RGBA8
    Words rgba16;  ///< premultiplied RGBA16, for a source with 16 bits per channel; none otherwise
};

/// A kind of image file the codec reads as a source.
struct ImageFormat {
    QString name;            ///< as artists know it: "PNG", "TGA", "Radiance HDR"
    QStringList extensions;  ///< lower case, without the dot, the usual one first
    /// Its files' MIME types, for a format the desktop's MIME database does
    /// not know by its extensions; empty: the database's names serve.
    QStringList mimeTypes;
    ImageDecoderKind decoder = ImageDecoderKind::qt;
    QByteArray qtFormat;     ///< Qt's reader key, for a format Qt reads; empty otherwise
    QList<QByteArray> qtAliases;  ///< further names Qt's content detection gives this format

    bool (*probe)(const EncodedImage& image) = nullptr;
    bool (*probeByName)(const EncodedImage& image) = nullptr;
    ImageHeader (*readHeader)(const EncodedImage& image) = nullptr;
    bool (*isShort)(QByteArrayView file) = nullptr;
    QImage (*decode)(const EncodedImage& image, const ImageHeader& header, std::uint64_t bufferBytes) = nullptr;
    std::optional<SourceFrame> (*decodeStraight)(const EncodedImage& image, const ImageHeader& header) = nullptr;

    /// Not a source format: the reason the decoder gives instead of reading it.
    QString refusal;
    /// Read, but left out of the lists of formats (help, dialogs, README).
    bool unlisted = false;

    bool knownToQtAs(const QByteArray& key) const { return !key.isEmpty() && (qtFormat == key || qtAliases.contains(key)); }
};

/// Every record, in the order help texts list formats: the common texture
/// formats first, then the unlisted ones (refused, or read without being named).
const std::vector<ImageFormat>& allImageFormats();

/// The record of a format Qt's content detection names `qtKey` ("png",
/// "pgm", …): the record that knows it, or the generic record for Qt's
/// other readers.
const ImageFormat& imageFormatForQtKey(const QByteArray& qtKey);

/// The record that reads `image`: by signature, then by name, then by Qt's
/// content detection; nothing when no reader takes the bytes.
const ImageFormat* findImageFormat(const EncodedImage& image);

}  // namespace corvane
