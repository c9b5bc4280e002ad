#include "codec/payload_size.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

namespace corvane {

namespace {

using Size = std::uint64_t;

// Little-endian fields at an offset; nothing when the file ends first.
std::optional<Size> le(QByteArrayView file, qsizetype offset, int bytes) {
    if (offset < 0 || file.size() < offset + bytes) return std::nullopt;
    Size value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

Size fileSize(QByteArrayView file) { return static_cast<Size>(file.size()); }

// The widths and heights in these headers are at most 32 bits, so products
// of two of them and a small factor stay far below 2^64.

bool bmpIsShort(QByteArrayView file) {
    const auto dataOffset = le(file, 10, 4);
    const auto headerSize = le(file, 14, 4);
    if (!dataOffset || !headerSize) return true;
    Size width = 0;
    Size height = 0;
    Size bitsPerPixel = 0;
    Size compression = 0;
    if (*headerSize == 12) {  // the old OS/2 header: 16-bit sizes, no compression
        const auto w = le(file, 18, 2), h = le(file, 20, 2), bits = le(file, 24, 2);
        if (!w || !h || !bits) return true;
        width = *w;
        height = *h;
        bitsPerPixel = *bits;
    } else {
        const auto w = le(file, 18, 4), h = le(file, 22, 4), bits = le(file, 28, 2), method = le(file, 30, 4);
        if (!w || !h || !bits || !method) return true;
        width = *w;
        // The height is signed: negative for rows stored from the top.
        const auto signedHeight = static_cast<std::int32_t>(static_cast<std::uint32_t>(*h));
        height = static_cast<Size>(signedHeight < 0 ? -static_cast<std::int64_t>(signedHeight) : signedHeight);
        bitsPerPixel = *bits;
        compression = *method;
    }
    // 0: none, 3 and 6: bit fields. Run lengths may skip pixels and end early
    // by design; JPEG and PNG inside a BMP report their own truncation.
    if (compression != 0 && compression != 3 && compression != 6) return false;
    if (width == 0 || height == 0 || bitsPerPixel == 0) return false;  // the reader refuses these itself
    const Size rowBits = width * bitsPerPixel;
    const Size paddedRow = (rowBits + 31) / 32 * 4;
    const Size lastRow = (rowBits + 7) / 8;  // some writers leave out the last row's padding
    const Size start = std::max<Size>(*dataOffset, 14 + *headerSize);
    return fileSize(file) < start + paddedRow * (height - 1) + lastRow;
}

bool tgaIsShort(QByteArrayView file) {
    const auto idLength = le(file, 0, 1), mapType = le(file, 1, 1), imageType = le(file, 2, 1);
    const auto mapLength = le(file, 5, 2), mapEntryBits = le(file, 7, 1);
    const auto width = le(file, 12, 2), height = le(file, 14, 2), bits = le(file, 16, 1);
    if (!idLength || !mapType || !imageType || !mapLength || !mapEntryBits || !width || !height || !bits) return true;
    const Size pixelBytes = (*bits + 7) / 8;
    const Size map = *mapType == 1 ? *mapLength * ((*mapEntryBits + 7) / 8) : 0;
    const Size start = 18 + *idLength + map;
    const Size pixels = *width * *height;
    switch (*imageType) {
        case 1:
        case 2:
        case 3:  // colour-mapped, true-colour, grey: every pixel stored
            return fileSize(file) < start + pixels * pixelBytes;
        case 9:
        case 10:
        case 11:  // run-length: a packet of a header byte and a value covers at most 128 pixels
            return fileSize(file) < start + (pixels + 127) / 128 * (1 + pixelBytes);
        default:
            return false;
    }
}

// The header of a PNM file: magic, width, height and (but for bitmaps) the
// largest sample value, as decimal numbers between white space and comments.
struct PnmHeader {
    char kind = 0;  // '1' to '6'
    Size width = 0;
    Size height = 0;
    Size maxValue = 1;
    qsizetype dataStart = 0;
};

std::optional<PnmHeader> readPnmHeader(QByteArrayView file) {
    if (file.size() < 2 || file[0] != 'P' || file[1] < '1' || file[1] > '6') return std::nullopt;
    PnmHeader header;
    header.kind = file[1];
    qsizetype at = 2;
    const auto number = [&]() -> std::optional<Size> {
        while (at < file.size()) {
            const auto c = static_cast<unsigned char>(file[at]);
            if (c == '#') {
                while (at < file.size() && file[at] != '\n' && file[at] != '\r') ++at;
            } else if (std::isspace(c)) {
                ++at;
            } else {
                break;
            }
        }
        if (at == file.size() || !std::isdigit(static_cast<unsigned char>(file[at]))) return std::nullopt;
        Size value = 0;
        while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at]))) {
            value = value * 10 + static_cast<Size>(file[at] - '0');
            if (value > 0xffffffffu) return std::nullopt;
            ++at;
        }
        return value;
    };
    const auto width = number();
    const auto height = number();
    if (!width || !height) return std::nullopt;
    header.width = *width;
    header.height = *height;
    if (header.kind != '1' && header.kind != '4') {
        const auto maxValue = number();
        if (!maxValue) return std::nullopt;
        header.maxValue = *maxValue;
    }
    header.dataStart = at + 1;  // one white-space character ends the header
    return header;
}

bool pnmIsShort(QByteArrayView file) {
    const auto header = readPnmHeader(file);
    if (!header) return true;
    const Size channels = header->kind == '3' || header->kind == '6' ? 3 : 1;
    const Size samples = header->width * header->height * channels;
    const Size sampleBytes = header->maxValue > 255 ? 2 : 1;
    const auto start = static_cast<Size>(header->dataStart);
    switch (header->kind) {
        case '4':
            return fileSize(file) < start + (header->width + 7) / 8 * header->height;
        case '5':
        case '6':
            return fileSize(file) < start + samples * sampleBytes;
        case '1':  // "0" and "1" need no space between them
            return fileSize(file) < start - 1 + samples;
        default:  // a digit and a separator per sample, but for the last
            return samples > 0 && fileSize(file) < start - 1 + 2 * samples - 1;
    }
}

// Walks a GIF's blocks to the end of its first frame's data.
bool gifIsShort(QByteArrayView file) {
    const auto packed = le(file, 10, 1);
    if (file.size() < 13 || !packed) return true;
    qsizetype at = 13;
    if (*packed & 0x80) at += 3 * (qsizetype{2} << (*packed & 7));
    // Sub-blocks: a length byte, that many bytes, until a length of 0.
    const auto skipSubBlocks = [&](Size* dataBytes) {
        while (true) {
            const auto length = le(file, at, 1);
            if (!length) return false;
            ++at;
            if (*length == 0) return true;
            at += static_cast<qsizetype>(*length);
            if (dataBytes) *dataBytes += *length;
        }
    };
    while (true) {
        const auto block = le(file, at, 1);
        if (!block) return true;
        ++at;
        if (*block == 0x21) {  // extension: a label, then sub-blocks
            ++at;
            if (!skipSubBlocks(nullptr)) return true;
        } else if (*block == 0x2c) {  // image: descriptor, local colour table, code size, data
            const auto width = le(file, at + 4, 2), height = le(file, at + 6, 2), flags = le(file, at + 8, 1);
            if (!width || !height || !flags) return true;
            at += 9;
            if (*flags & 0x80) at += 3 * (qsizetype{2} << (*flags & 7));
            ++at;  // the smallest code size
            Size dataBytes = 0;
            if (!skipSubBlocks(&dataBytes)) return true;
            // Codes are at least 3 bits wide and stand for at most 4096 pixels.
            return *width * *height > (dataBytes * 8 / 3 + 1) * 4096;
        } else {
            return true;  // the trailer, or no block at all, before any frame
        }
    }
}

std::optional<Size> be(QByteArrayView file, qsizetype offset, int bytes) {
    if (offset < 0 || file.size() < offset + bytes) return std::nullopt;
    Size value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

// Huffman-coded JPEG spends at least one bit on every 8 × 8 block of every
// component (the code of its DC difference), in the first scan that holds
// it; arithmetic coding can spend less and is left alone.
bool jpegIsShort(QByteArrayView file) {
    qsizetype at = 2;  // after the start-of-image marker
    while (true) {
        // Segments: 0xFF, a marker, then a big-endian length that counts itself.
        const auto marker = be(file, at, 2);
        const auto length = be(file, at + 2, 2);
        if (!marker || !length || (*marker >> 8) != 0xff) return false;  // the decoder judges what it cannot walk
        const Size code = *marker & 0xff;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (!frame) {
            if (code == 0xda) return false;  // a scan before any frame header
            at += 2 + static_cast<qsizetype>(*length);
            continue;
        }
        if (code >= 0xc9) return false;  // arithmetic coding
        const auto height = be(file, at + 5, 2), width = be(file, at + 7, 2), components = be(file, at + 9, 1);
        if (!height || !width || !components || *height == 0 || *width == 0) return false;
        Size maxH = 1, maxV = 1;
        for (Size c = 0; c < *components; ++c) {
            const auto sampling = be(file, at + 11 + static_cast<qsizetype>(3 * c), 1);
            if (!sampling) return true;
            maxH = std::max<Size>(maxH, std::max<Size>(1, *sampling >> 4));
            maxV = std::max<Size>(maxV, std::max<Size>(1, *sampling & 15));
        }
        Size blocks = 0;
        for (Size c = 0; c < *components; ++c) {
            const Size sampling = static_cast<std::uint8_t>(file[at + 11 + static_cast<qsizetype>(3 * c)]);
            const Size h = std::max<Size>(1, sampling >> 4), v = std::max<Size>(1, sampling & 15);
            blocks += (*width * h / maxH + 7) / 8 * ((*height * v / maxV + 7) / 8);
        }
        return fileSize(file) * 8 < blocks;
    }
}

}  // namespace

bool payloadIsShort(const QByteArray& format, QByteArrayView file) {
    if (format == "bmp") return bmpIsShort(file);
    if (format == "tga") return tgaIsShort(file);
    if (format == "pbm" || format == "pgm" || format == "ppm") return pnmIsShort(file);
    if (format == "gif") return gifIsShort(file);
    if (format == "jpeg") return jpegIsShort(file);
    return false;
}

}  // namespace corvane
