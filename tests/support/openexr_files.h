#pragma once

// OpenEXR files written byte by byte, without the OpenEXR library, and their
// header attributes read and edited in place: the hostile-header tests and
// the fuzz test's attribute mutator build on them.

#include <QByteArray>

#include <string>
#include <vector>

namespace corvane::test {

/// One header attribute: its name, its type's name and its value's bytes.
struct ExrAttribute {
    std::string name;
    std::string type;
    QByteArray value;
};

/// A box2i value: the corners of a window.
QByteArray exrBox(int minX, int minY, int maxX, int maxY);

/// A channel list of `names`, each of `pixelType` (0 uint, 1 half, 2 float), sampled at every pixel.
QByteArray exrChannelList(const std::vector<std::string>& names, int pixelType);

/// A single-part scanline OpenEXR without compression: `channels` named in
/// the list's order (alphabetical, as the format stores them), each holding
/// width × height floats, rows from the top.
QByteArray uncompressedExr(int width, int height, const std::vector<std::pair<std::string, std::vector<float>>>& channels);

/// The header attributes of a single-part file, in file order.
std::vector<ExrAttribute> exrAttributes(const QByteArray& file);

/// `file` with the attribute of that name given this value (and type), or
/// added when the header has none; the offset table after the header is
/// moved by the change in length, so that the chunks are still found.
QByteArray withExrAttribute(const QByteArray& file, const ExrAttribute& attribute);

/// A file of `storedWidth` × `height` float RGBA pixels whose data window
/// claims `claimedWidth` × `claimedHeight`: the data of a few pixels under
/// the header of a large image.
QByteArray exrClaimingWindow(int storedWidth, int height, int claimedWidth, int claimedHeight);

}  // namespace corvane::test
