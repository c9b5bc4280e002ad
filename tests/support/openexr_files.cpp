/*
 * Builds small OpenEXR files in memory and rewrites their headers. uncompressedExr lays out the
 * magic number, attributes, offset table and scanline chunks in that order, because each offset
 * depends on the length of what precedes it. headerEnd is the one parser: exrAttributes lists a
 * header through it, and withExrAttribute uses it to find the offset table before writing the
 * header anew and moving the offsets. exrClaimingWindow joins both halves, writing a small image
 * and then replacing its data window.
 */
#include "tests/support/openexr_files.h"

#include <cstring>
#include <stdexcept>

namespace corvane::test {

namespace {

// Negative ints arrive here cast to 32-bit unsigned, so -1 is written as four 0xff bytes.
void putLittle(QByteArray& out, std::uint64_t value, int count) {
    for (int b = 0; b < count; ++b) out.append(static_cast<char>((value >> (8 * b)) & 0xff));
}

// Walks from the last byte down so that the first ends up lowest: 02 01 reads as 0x0102. The
// unsigned cast keeps bytes above 0x7f from sign-extending. The caller checks the range.
std::uint64_t little(const QByteArray& bytes, qsizetype at, int count) {
    std::uint64_t value = 0;
    for (int b = count - 1; b >= 0; --b) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + b]);
    return value;
}

void appendAttribute(QByteArray& out, const ExrAttribute& attribute) {
    // size() + 1 takes in the terminating NUL, by which headerEnd finds where the name stops.
    out.append(attribute.name.c_str(), static_cast<qsizetype>(attribute.name.size() + 1));
    out.append(attribute.type.c_str(), static_cast<qsizetype>(attribute.type.size() + 1));
    putLittle(out, static_cast<std::uint32_t>(attribute.value.size()), 4);
    out.append(attribute.value);
}

QByteArray floatBytes(float value) {
    QByteArray out(4, '\0');
    // Copies the host's byte order, which is the format's own on a little-endian machine.
    std::memcpy(out.data(), &value, 4);
    return out;
}

// Where the header's attributes end (at its closing NUL), for a single-part file.
qsizetype headerEnd(const QByteArray& file, std::vector<ExrAttribute>* attributes) {
    // Attributes start after the four-byte magic number and the four-byte version field.
    qsizetype at = 8;
    while (at < file.size() && file[at] != '\0') {
        const qsizetype nameEnd = file.indexOf('\0', at);
        const qsizetype typeEnd = nameEnd < 0 ? -1 : file.indexOf('\0', nameEnd + 1);
        // The type's NUL and four length bytes make five, so the value starts at typeEnd + 5. That
        // is checked before the length is read, and the length before the value is taken, so a
        // truncated header throws instead of being read past its end.
        if (typeEnd < 0 || typeEnd + 5 > file.size()) throw std::runtime_error("not an OpenEXR header");
        const auto size = static_cast<qsizetype>(little(file, typeEnd + 1, 4));
        if (size < 0 || typeEnd + 5 + size > file.size()) throw std::runtime_error("not an OpenEXR header");
        if (attributes) {
            attributes->push_back({file.mid(at, nameEnd - at).toStdString(), file.mid(nameEnd + 1, typeEnd - nameEnd - 1).toStdString(),
                                   file.mid(typeEnd + 5, size)});
        }
        at = typeEnd + 5 + size;
    }
    // Running out of bytes before the closing NUL is an error too, so a returned position is the
    // index of that NUL.
    if (at >= file.size()) throw std::runtime_error("not an OpenEXR header");
    return at;
}

}  // namespace

QByteArray exrBox(int minX, int minY, int maxX, int maxY) {
    QByteArray out;
    for (const int v : {minX, minY, maxX, maxY}) putLittle(out, static_cast<std::uint32_t>(v), 4);
    return out;
}

QByteArray exrChannelList(const std::vector<std::string>& names, int pixelType) {
    QByteArray out;
    for (const std::string& name : names) {
        out.append(name.c_str(), static_cast<qsizetype>(name.size() + 1));
        putLittle(out, static_cast<std::uint32_t>(pixelType), 4);
        putLittle(out, 0, 4);  // linear flag, reserved
        putLittle(out, 1, 4);
        putLittle(out, 1, 4);
    }
    out.append('\0');
    return out;
}

QByteArray uncompressedExr(int width, int height, const std::vector<std::pair<std::string, std::vector<float>>>& channels) {
    std::vector<std::string> names;
    for (const auto& channel : channels) names.push_back(channel.first);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    QByteArray file("\x76\x2f\x31\x01\x02\x00\x00\x00", 8);
    const std::vector<ExrAttribute> header{
        {"channels", "chlist", exrChannelList(names, 2)},
        {"compression", "compression", QByteArray(1, '\0')},
        {"dataWindow", "box2i", exrBox(0, 0, width - 1, height - 1)},
        {"displayWindow", "box2i", exrBox(0, 0, width - 1, height - 1)},
        {"lineOrder", "lineOrder", QByteArray(1, '\0')},
        {"pixelAspectRatio", "float", floatBytes(1.0f)},
        {"screenWindowCenter", "v2f", floatBytes(0.0f) + floatBytes(0.0f)},
        {"screenWindowWidth", "float", floatBytes(1.0f)},
    };
    for (const ExrAttribute& attribute : header) appendAttribute(file, attribute);
    file.append('\0');
    const qsizetype line = static_cast<qsizetype>(width) * 4 * static_cast<qsizetype>(channels.size());
    // The first chunk follows a table of one 8-byte offset per row. A chunk is 8 bytes of row
    // number and length plus the row itself: 3 pixels in 4 channels take 48 bytes, so the offsets
    // go up by 56.
    const qsizetype chunks = file.size() + 8 * static_cast<qsizetype>(height);
    for (int y = 0; y < height; ++y) putLittle(file, static_cast<std::uint64_t>(chunks + y * (8 + line)), 8);
    for (int y = 0; y < height; ++y) {
        putLittle(file, static_cast<std::uint32_t>(y), 4);
        putLittle(file, static_cast<std::uint32_t>(line), 4);
        // Within a row the channels lie one after another, not interleaved by pixel.
        for (const auto& channel : channels) {
            for (int x = 0; x < width; ++x) file.append(floatBytes(channel.second[static_cast<std::size_t>(y) * width + x]));
        }
    }
    return file;
}

std::vector<ExrAttribute> exrAttributes(const QByteArray& file) {
    std::vector<ExrAttribute> attributes;
    headerEnd(file, &attributes);
    return attributes;
}

QByteArray withExrAttribute(const QByteArray& file, const ExrAttribute& attribute) {
    std::vector<ExrAttribute> attributes;
    const qsizetype end = headerEnd(file, &attributes);
    bool replaced = false;
    for (ExrAttribute& existing : attributes) {
        if (existing.name == attribute.name) {
            // Replacing in place keeps the attribute order; a new attribute goes last.
            existing = attribute;
            replaced = true;
        }
    }
    if (!replaced) attributes.push_back(attribute);
    QByteArray out = file.left(8);
    for (const ExrAttribute& each : attributes) appendAttribute(out, each);
    // Taken before the closing NUL is appended, so it compares that NUL's new position with its
    // old one. Adding an attribute `a` of type `int` with a 4-byte value moves everything by 2 + 4
    // + 4 + 4 = 14 bytes.
    const qsizetype shift = out.size() - end;
    // The offset table: every entry that points into the old file's chunks.
    qsizetype at = end + 1;
    out.append('\0');
    for (; at + 8 <= file.size(); at += 8) {
        const std::uint64_t offset = little(file, at, 8);
        // The table's end is recognised by value: the first entry that does not point beyond the
        // header and inside the file. In uncompressedExr's output that is the first chunk, whose
        // row number 0 and byte count, read as one number, give the count shifted up by 32 bits.
        if (offset <= static_cast<std::uint64_t>(end) || offset >= static_cast<std::uint64_t>(file.size())) break;
        putLittle(out, offset + static_cast<std::uint64_t>(shift), 8);
    }
    out.append(file.mid(at));
    return out;
}

QByteArray exrClaimingWindow(int storedWidth, int height, int claimedWidth, int claimedHeight) {
    std::vector<std::pair<std::string, std::vector<float>>> channels;
    for (const char* name : {"A", "B", "G", "R"}) {
        std::vector<float> values(static_cast<std::size_t>(storedWidth) * height);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7) / 7.0f;
        channels.emplace_back(name, std::move(values));
    }
    // The display window keeps the stored size. Both boxes take 16 bytes, so the offsets move by
    // 0.
    return withExrAttribute(uncompressedExr(storedWidth, height, channels),
                            {"dataWindow", "box2i", exrBox(0, 0, claimedWidth - 1, claimedHeight - 1)});
}

}  // namespace corvane::test
