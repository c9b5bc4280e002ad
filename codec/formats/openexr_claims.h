#pragma once

// What an OpenEXR file's headers claim, walked by hand and checked against
// the file before the OpenEXR library is given it. The library trusts its
// headers: an attribute, a channel list, a preview or a string vector may
// claim gigabytes, and a data window may claim pixels the file cannot hold,
// which its readers then copy from past their buffers. Every claim here is
// bounded by the bytes present, so the library only ever meets headers whose
// tables and buffers a file of this size can justify.

#include <QByteArrayView>
#include <QString>

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace corvane {

/// One channel of a part's channel list.
struct OpenExrChannel {
    std::string name;
    int pixelType = 0;  ///< 0 uint, 1 half, 2 float
    int xSampling = 1;
    int ySampling = 1;

    int bytes() const { return pixelType == 1 ? 2 : 4; }
};

/// The first part of an OpenEXR file, as its header claims it and the
/// checks found it consistent with the file.
struct OpenExrClaims {
    std::int64_t minX = 0, minY = 0;  ///< the data window's corner
    std::int64_t width = 0, height = 0;
    int compression = 0;  ///< the file's code: 0 none … 9 DWAB
    bool tiled = false;
    std::int64_t tileWidth = 0, tileHeight = 0;
    bool deep = false;
    std::vector<OpenExrChannel> channels;
    std::uint64_t chunkCount = 0;

    /// Uncompressed bytes of one chunk (a block of lines or a tile) of all channels.
    std::uint64_t chunkBytes() const;
    /// The threads worth giving the library for this file: never more chunk
    /// buffers than chunks, and never buffers that outweigh the frame itself.
    int libraryThreads(int available) const;
    /// What the library holds beside the frame while reading with `threads`:
    /// two chunk buffers per thread, each with its decompressor's two, and
    /// for tiles a row of tiles as wide as the image.
    std::uint64_t libraryBytes(int threads) const;
};

/// The claims of `file`'s first part; raises CodecError (no path) with a
/// one-line reason when a header cannot be read, claims more than the file
/// holds, or is of a kind the decoder does not read.
OpenExrClaims checkedOpenExrClaims(QByteArrayView file);

/// The value of the first part's string attribute `name`, read from the
/// file's first bytes (at least its whole first header) with the same checks
/// on every attribute before it; nothing when the header is cut, cannot be
/// read, or holds no such string.
std::optional<QByteArray> openExrString(QByteArrayView head, std::string_view name);

}  // namespace corvane
