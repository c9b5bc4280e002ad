/*
 * Builds small image files in memory from known samples. The TGA, PSD, HDR and PIC writers append
 * header fields and pixels in file order through the put helpers, which fix the byte order
 * whatever the host's. The three public PSD writers turn their input into rows, one channel after
 * another, and share psdOf for the rest. TIFF alone goes through a library and a temporary file.
 * The functions that claim another size patch finished bytes at positions that follow from these
 * header layouts, so a change to a header must be carried over to them.
 */
#include "tests/support/format_files.h"

#include <QFile>
#include <QFloat16>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <stdexcept>

namespace corvane::test {

namespace {

using Pixels = std::vector<std::uint8_t>;

// Keeps the low eight bits, which lets callers pass shifted values and negative counts: -1 is
// written as 0xFF.
void put8(QByteArray& out, int value) { out.append(static_cast<char>(value & 0xFF)); }
void put16le(QByteArray& out, int value) {
    put8(out, value);
    put8(out, value >> 8);
}
void put16be(QByteArray& out, int value) {
    put8(out, value >> 8);
    put8(out, value);
}
void put32be(QByteArray& out, std::uint32_t value) {
    put16be(out, static_cast<int>(value >> 16));
    put16be(out, static_cast<int>(value & 0xFFFF));
}

std::array<std::uint8_t, 4> pixelAt(const Pixels& rgba, int width, int x, int y) {
    // The cast comes first so that the whole index is worked out in std::size_t. At width 4, pixel
    // (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// TGA run-length packets over one row of encoded pixels: runs of equal
// pixels, raw packets for the rest, at most 128 pixels each.
void appendRlePackets(QByteArray& out, const std::vector<QByteArray>& row) {
    // The caller passes one row at a time, so no packet crosses a row end. The row A A A B C C
    // becomes 0x82 A, 0x00 B, 0x81 C: the top bit marks a run and the low seven bits hold the
    // count less one.
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t run = 1;
        while (x + run < row.size() && run < 128 && row[x + run] == row[x]) ++run;
        if (run > 1) {
            put8(out, 0x80 | static_cast<int>(run - 1));
            out.append(row[x]);
            x += run;
            continue;
        }
        // A raw packet stops just before two equal pixels, leaving them to start the next run. The
        // first pixel needs no test, because the run count above has shown that it differs from
        // its neighbour or ends the row.
        std::size_t raw = 1;
        while (x + raw < row.size() && raw < 128 && !(x + raw + 1 < row.size() && row[x + raw] == row[x + raw + 1])) ++raw;
        put8(out, static_cast<int>(raw - 1));
        for (std::size_t i = 0; i < raw; ++i) out.append(row[x + i]);
        x += raw;
    }
}

// PackBits over one row of one channel: literal runs only, as some writers emit.
void appendPackBitsLiterals(QByteArray& out, const QByteArray& row) {
    // The length byte is the count less one, so a literal holds at most 128 bytes: a row of 300 is
    // split into 128, 128 and 44, with length bytes 127, 127 and 43. An empty row adds nothing.
    for (qsizetype x = 0; x < row.size(); x += 128) {
        const qsizetype count = std::min<qsizetype>(128, row.size() - x);
        put8(out, static_cast<int>(count - 1));
        out.append(row.mid(x, count));
    }
}

}  // namespace

Pixels patternPixels(int width, int height, bool withAlpha) {
    Pixels out;
    out.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap modulo 256, so large images stay in range: at x = 7, y = 0 the red
            // value 264 is stored as 8.
            out.push_back(static_cast<std::uint8_t>(x * 37 + y * 11 + 5));
            out.push_back(static_cast<std::uint8_t>(x * 13 + y * 71 + 90));
            out.push_back(static_cast<std::uint8_t>((x ^ y) * 29 + 200));
            out.push_back(withAlpha ? static_cast<std::uint8_t>(x * 53 + y * 97 + 64) : 255);
        }
    }
    return out;
}

QByteArray tgaFile(const Pixels& rgba, int width, int height, const TgaLayout& layout) {
    // The palette: distinct colours in order of first appearance.
    std::vector<std::array<std::uint8_t, 4>> palette;
    // Maps a colour to its place in the palette. The key includes alpha although palette entries
    // are written without it, so colours that differ in alpha alone take an entry each.
    std::map<std::array<std::uint8_t, 4>, int> indexOf;
    if (layout.colour == TgaColour::colourMapped) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto p = pixelAt(rgba, width, x, y);
                // The index offered is the palette size before the push, which is where a new
                // colour lands. For a known colour emplace changes nothing and the first index
                // stands.
                if (indexOf.emplace(p, static_cast<int>(palette.size())).second) palette.push_back(p);
            }
        }
        // Each pixel is stored as a one-byte index, which cannot reach past 256 entries.
        if (palette.size() > 256) throw std::invalid_argument("more than 256 colours for a colour-mapped TGA");
    }
    const int baseType = layout.colour == TgaColour::colourMapped ? 1 : layout.colour == TgaColour::trueColour ? 2 : 3;
    // fiveBits is tested before alpha both here and where pixels are written, so the declared
    // depth matches the two bytes stored per pixel when both are set.
    const int pixelBits = layout.colour == TgaColour::trueColour ? (layout.fiveBits ? 16 : layout.alpha ? 32 : 24) : 8;

    QByteArray out;
    put8(out, 0);                                                       // no image id
    put8(out, layout.colour == TgaColour::colourMapped ? 1 : 0);        // colour map present
    // Run-length types are the plain ones plus 8, so true colour goes from 2 to 10.
    put8(out, baseType + (layout.rle ? 8 : 0));
    put16le(out, 0);                                                    // first palette entry
    put16le(out, static_cast<int>(palette.size()));
    put8(out, layout.colour == TgaColour::colourMapped ? 24 : 0);       // palette entry bits
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, width);
    put16le(out, height);
    put8(out, pixelBits);
    put8(out, (layout.alpha ? 8 : 0) | (layout.topLeft ? 0x20 : 0));
    // Entries are stored blue, green, red, like true-colour pixels. The palette is empty for the
    // other colour kinds, so nothing is written for them.
    for (const auto& p : palette) {
        put8(out, p[2]);
        put8(out, p[1]);
        put8(out, p[0]);
    }
    for (int row = 0; row < height; ++row) {
        // Input rows run from the top, so a bottom-up file takes them in reverse: at height 3 the
        // order is 2, 1, 0.
        const int y = layout.topLeft ? row : height - 1 - row;
        std::vector<QByteArray> encoded;
        for (int x = 0; x < width; ++x) {
            const auto p = pixelAt(rgba, width, x, y);
            QByteArray pixel;
            switch (layout.colour) {
                case TgaColour::trueColour:
                    if (layout.fiveBits) {
                        // Red takes the highest five bits and blue the lowest. For (255, 128, 8)
                        // the parts are 31, 16 and 1, giving 0x7E01, stored as 01 7E.
                        put16le(pixel, (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
                        break;
                    }
                    put8(pixel, p[2]);
                    put8(pixel, p[1]);
                    put8(pixel, p[0]);
                    if (layout.alpha) put8(pixel, p[3]);
                    break;
                case TgaColour::grey: put8(pixel, p[0]); break;
                // The lookup cannot miss, since the first pass over the same pixels entered every
                // colour.
                case TgaColour::colourMapped: put8(pixel, indexOf.at(p)); break;
            }
            encoded.push_back(pixel);
        }
        if (layout.rle) {
            appendRlePackets(out, encoded);
        } else {
            for (const QByteArray& pixel : encoded) out.append(pixel);
        }
    }
    if (layout.footer) {
        out.append(QByteArray(8, '\0'));  // no extension or developer area
        // The signature's 17 characters and the zero byte after it complete a 26-byte footer,
        // which has to be the very end of the file for readers to find it.
        out.append("TRUEVISION-XFILE.", 17);
        out.append('\0');
    }
    return out;
}

namespace {

// PSD puts height before width, unlike TGA and PIC. The three sections after the fixed fields are
// each just a zero length, so the composite's compression word follows directly.
QByteArray psdHeader(int width, int height, int depth, int channels, int mode) {
    QByteArray out("8BPS");
    put16be(out, 1);
    out.append(QByteArray(6, '\0'));
    put16be(out, channels);
    put32be(out, static_cast<std::uint32_t>(height));
    put32be(out, static_cast<std::uint32_t>(width));
    put16be(out, depth);
    put16be(out, mode);
    put32be(out, 0);  // colour mode data
    put32be(out, 0);  // image resources
    put32be(out, 0);  // layers and masks: a flattened file
    return out;
}

}  // namespace

namespace {

// The header, then the composite's rows (channel by channel, each row by
// row) raw or PackBits-compressed behind their byte counts. A PackBits row
// starts with a run for a leading pair of equal bytes, as writers use them,
// and holds literals after it.
QByteArray psdOf(int width, int height, int depth, const std::vector<QByteArray>& rows, bool rle, int mode = 3) {
    // The channel count comes from the rows: 12 rows at height 4 make 3 channels. Height must
    // therefore not be zero, and every channel must supply exactly that many rows.
    QByteArray out = psdHeader(width, height, depth, static_cast<int>(rows.size()) / height, mode);
    put16be(out, rle ? 1 : 0);
    if (!rle) {
        for (const QByteArray& row : rows) out.append(row);
        return out;
    }
    // All byte counts stand before the first packed row, so every row has to be packed before
    // anything is written. Counts are 16 bits wide, which limits a packed row to 65535 bytes.
    std::vector<QByteArray> packed;
    for (const QByteArray& row : rows) {
        QByteArray p;
        if (row.size() >= 2 && row[0] == row[1]) {
            // A PackBits length byte of -1 means that the next byte appears twice. The row 7 7 9
            // becomes FF 07 00 09. Comparison is by byte, so in 16-bit files the pair is the two
            // halves of the first sample.
            put8(p, -1);
            p.append(row[0]);
            appendPackBitsLiterals(p, row.mid(2));
        } else {
            appendPackBitsLiterals(p, row);
        }
        packed.push_back(p);
    }
    for (const QByteArray& p : packed) put16be(out, static_cast<int>(p.size()));
    for (const QByteArray& p : packed) out.append(p);
    return out;
}

}  // namespace

QByteArray psdFile(const Pixels& rgba, int width, int height, bool rle) {
    std::vector<QByteArray> rows;
    // The channel loop is outermost because PSD stores whole planes, all red rows before the first
    // green one. Alpha is left out.
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            for (int x = 0; x < width; ++x) put8(row, pixelAt(rgba, width, x, y)[static_cast<std::size_t>(c)]);
            rows.push_back(row);
        }
    }
    return psdOf(width, height, 8, rows, rle);
}

QByteArray psdFile16(const std::vector<std::uint16_t>& rgb, int width, int height, bool rle) {
    std::vector<QByteArray> rows;  // big-endian samples
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            // The input is interleaved: at width 4, the blue sample of pixel (1, 2) is at (2 * 4 +
            // 1) * 3 + 2 = 29.
            for (int x = 0; x < width; ++x) put16be(row, rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
            rows.push_back(row);
        }
    }
    return psdOf(width, height, 16, rows, rle);
}

QByteArray psdPlanes(const std::vector<std::vector<std::uint16_t>>& planes, int width, int height, int depth, int mode,
                     bool rle) {
    std::vector<QByteArray> rows;
    // Planes are written in the order given, and their number becomes the header's channel count
    // in psdOf.
    for (const std::vector<std::uint16_t>& plane : planes) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            for (int x = 0; x < width; ++x) {
                const std::uint16_t v = plane[static_cast<std::size_t>(y) * width + x];
                if (depth == 16) {
                    put16be(row, v);
                } else {
                    // Only the low byte is kept, so 8-bit samples should be given as 0 to 255; 300
                    // would be stored as 44.
                    put8(row, v);
                }
            }
            rows.push_back(row);
        }
    }
    return psdOf(width, height, depth, rows, rle, mode);
}

QByteArray hdrFile(const Pixels& rgbe, int width, int height) {
    // The blank line ends the header, and hdrWithClaimedSize finds the size line by it. Height
    // comes first here too.
    QByteArray out = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + QByteArray::number(height) + " +X " +
                     QByteArray::number(width) + "\n";
    out.append(reinterpret_cast<const char*>(rgbe.data()), static_cast<qsizetype>(rgbe.size()));
    return out;
}

QByteArray picFile(const Pixels& rgba, int width, int height) {
    QByteArray out("\x53\x80\xF6\x34", 4);
    out.append(QByteArray(4, '\0'));   // version
    out.append(QByteArray(80, '\0'));  // comment
    out.append("PICT");
    put16be(out, width);
    put16be(out, height);
    out.append(QByteArray(4, '\0'));  // ratio
    put16be(out, 0);                  // fields
    put16be(out, 0);                  // pad
    // One packet, not chained: 8 bits, uncompressed, red, green and blue.
    put8(out, 0);
    put8(out, 8);
    put8(out, 0);
    // One bit per channel present. The mask has to agree with the three bytes written per pixel
    // below, and alpha is not among them.
    put8(out, 0x80 | 0x40 | 0x20);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = pixelAt(rgba, width, x, y);
            put8(out, p[0]);
            put8(out, p[1]);
            put8(out, p[2]);
        }
    }
    return out;
}

QByteArray tgaWithClaimedSize(QByteArray tga, std::uint16_t width, std::uint16_t height) {
    QByteArray size;
    put16le(size, width);
    put16le(size, height);
    // The fields before the width take 12 bytes. The length stays the same, so the pixel data is
    // neither moved nor changed.
    return tga.replace(12, 4, size);
}

QByteArray psdWithClaimedSize(QByteArray psd, std::uint32_t width, std::uint32_t height) {
    QByteArray size;
    put32be(size, height);
    put32be(size, width);
    // Height and width follow the signature, version, reserved bytes and channel count: 4 + 2 + 6
    // + 2 = 14.
    return psd.replace(14, 8, size);
}

QByteArray hdrWithClaimedSize(QByteArray hdr, int width, int height) {
    // The size is text whose length varies with its digits, so the line is located rather than
    // patched at a fixed offset. Its closing newline lies outside the replaced range and is kept.
    const qsizetype start = hdr.indexOf("\n\n") + 2;
    const qsizetype end = hdr.indexOf('\n', start);
    return hdr.replace(start, end - start, "-Y " + QByteArray::number(height) + " +X " + QByteArray::number(width));
}

QByteArray picWithClaimedSize(QByteArray pic, std::uint16_t width, std::uint16_t height) {
    QByteArray size;
    put16be(size, width);
    put16be(size, height);
    // Signature, version, comment and the PICT mark come first: 4 + 4 + 80 + 4 = 92.
    return pic.replace(92, 4, size);
}

QByteArray tiffFile(const TiffLayout& layout, const std::vector<double>& samples) {
    // Removed with its contents when the function returns, so the bytes must be read back before
    // that. An empty array means the file could not be created or reopened.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fixture.tif")));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    if (!tiff) return {};
    const bool colour = layout.channels >= 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.floats ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
    // Two or four channels are one more than grey or RGB needs, and this tag declares the extra
    // one as alpha not multiplied into the colour.
    if (layout.channels == 2 || layout.channels == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const int sampleBytes = layout.bits / 8;
    // Writes one sample in the host's byte order, which is what libtiff expects in its buffers.
    // memcpy is used because the byte buffer promises no alignment for wider types. Integer casts
    // drop any fraction, so values must already fit the type.
    const auto store = [&](std::uint8_t* out, double v) {
        if (layout.floats && layout.bits == 16) {
            const qfloat16 h(static_cast<float>(v));
            std::memcpy(out, &h, 2);
        } else if (layout.floats && layout.bits == 32) {
            const auto f = static_cast<float>(v);
            std::memcpy(out, &f, 4);
        } else if (layout.floats) {
            std::memcpy(out, &v, 8);
        } else if (layout.bits == 8) {
            *out = static_cast<std::uint8_t>(v);
        } else if (layout.bits == 16) {
            const auto w = static_cast<std::uint16_t>(v);
            std::memcpy(out, &w, 2);
        } else {
            const auto w = static_cast<std::uint32_t>(v);
            std::memcpy(out, &w, 4);
        }
    };
    // Separate planes mean one pass per channel with one sample per pixel; otherwise a single pass
    // carries all channels. RGB gives 3 and 1, or 1 and 3.
    const int planes = layout.separate ? layout.channels : 1;
    const int perPixel = layout.separate ? 1 : layout.channels;
    // The input is interleaved whichever way the file stores its planes.
    const auto sampleAt = [&](int x, int y, int channel) {
        return samples[(static_cast<std::size_t>(y) * layout.width + x) * layout.channels + channel];
    };
    if (layout.tiled) {
        // TIFF requires tile sides to be multiples of 16.
        const int side = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(side * side * perPixel * sampleBytes), 0);
        for (int plane = 0; plane < planes; ++plane) {
            for (int ty = 0; ty < layout.height; ty += side) {
                for (int tx = 0; tx < layout.width; tx += side) {
                    // Tiles at the right and bottom edges are written whole though only partly
                    // filled. Clearing keeps the previous tile's samples out of the padding: at 20
                    // × 20, the last tile holds just 4 × 4 pixels.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = ty; y < std::min(ty + side, layout.height); ++y) {
                        for (int x = tx; x < std::min(tx + side, layout.width); ++x) {
                            for (int c = 0; c < perPixel; ++c) {
                                // Position within the tile, counted in samples: in the tile at
                                // (16, 0) with 3 samples per pixel, channel 2 of pixel (18, 1) is
                                // at (16 + 2) * 3 + 2 = 56.
                                const std::size_t at = (static_cast<std::size_t>(y - ty) * side + (x - tx)) * perPixel + c;
                                store(tile.data() + at * sampleBytes, sampleAt(x, y, layout.separate ? plane : c));
                            }
                        }
                    }
                    TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane));
                }
            }
        }
    } else {
        // A height of 8 gives strips of 3, 3 and 2 rows, so readers meet several strips and a
        // short last one.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width * perPixel * sampleBytes));
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < layout.height; ++y) {
                for (int x = 0; x < layout.width; ++x) {
                    for (int c = 0; c < perPixel; ++c) {
                        store(row.data() + (static_cast<std::size_t>(x) * perPixel + c) * sampleBytes,
                              sampleAt(x, y, layout.separate ? plane : c));
                    }
                }
                // Rows go in ascending order within each plane, as libtiff needs for compressed
                // strips.
                TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane));
            }
        }
    }
    // Closing writes out the pending data and the directory, so it has to come before the file is
    // read back.
    TIFFClose(tiff);
    QFile file(dir.filePath(QStringLiteral("fixture.tif")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace corvane::test
