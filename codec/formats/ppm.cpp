// PBM, PGM and PPM (binary and ASCII), read by Qt's reader, which hands back
// a truncated file's missing samples as uninitialised pixels.

#include "codec/formats/byte_fields.h"
#include "codec/formats/qt_reader.h"

#include <cctype>
#include <optional>

namespace corvane {

namespace {

using bytes::Size;

// The header: magic, width, height and (but for bitmaps) the largest sample
// value, as decimal numbers between white space and comments.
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

// Binary files store a known number of bytes per row; ASCII ones need a
// character per sample.
bool isShort(QByteArrayView file) {
    const auto header = readPnmHeader(file);
    if (!header) return true;
    const Size channels = header->kind == '3' || header->kind == '6' ? 3 : 1;
    const Size samples = header->width * header->height * channels;
    const Size sampleBytes = header->maxValue > 255 ? 2 : 1;
    const auto start = static_cast<Size>(header->dataStart);
    const Size size = bytes::sizeOf(file);
    switch (header->kind) {
        case '4':
            return size < start + (header->width + 7) / 8 * header->height;
        case '5':
        case '6':
            return size < start + samples * sampleBytes;
        case '1':  // "0" and "1" need no space between them
            return size < start - 1 + samples;
        default:  // a digit and a separator per sample, but for the last
            return samples > 0 && size < start - 1 + 2 * samples - 1;
    }
}

}  // namespace

ImageFormat ppmFormat() {
    return qtImageFormat(QStringLiteral("PPM"), {QStringLiteral("ppm"), QStringLiteral("pgm"), QStringLiteral("pbm")}, "ppm",
                         {"pgm", "pbm"}, &isShort);
}

}  // namespace corvane
