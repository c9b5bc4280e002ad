/*
 * Turns finished maps into the sample layouts that image files store, and settles each file's
 * format, name and bit depth. One static table answers the format questions. The pixel routines
 * size their output first and then fill it in parallel; every pixel writes only its own slots, so
 * the bands need no locking.
 */
#include "pipeline/export_maps.h"

#include "pipeline/clipped_text.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

// v clamped to [0, 1] × full, rounded half away from zero; NaN is 0. The
// fraction is taken exactly, so no value just below a half rounds up.
std::uint32_t scaledChannel(double v, double full) {
    v = detail::clamp01(v);
    // Written as a negated comparison because NaN fails every comparison; converting NaN to an
    // integer would be undefined.
    if (!(v >= 0)) return 0;
    const double scaled = v * full;
    const auto whole = static_cast<std::uint32_t>(scaled);
    // For example 0.5 at full 255 scales to 127.5: whole is 127, the remainder 0.5, and the result
    // 128.
    return whole + (scaled - whole >= 0.5 ? 1 : 0);
}

}  // namespace

const std::vector<MapFileFormatInfo>& mapFileFormats() {
    // The first row is what mapFileFormatInfo falls back to, so PNG has to stay in front. The last
    // column is what extraFileFormat returns: PNG for EXR, and the format itself for the other
    // rows.
    static const std::vector<MapFileFormatInfo> formats{
        {MapFileFormat::png, "png", ".png", "PNG", MapFileFormat::png},
        {MapFileFormat::tga, "tga", ".tga", "TGA", MapFileFormat::tga},
        {MapFileFormat::tiff, "tiff", ".tif", "TIFF", MapFileFormat::tiff},
        {MapFileFormat::exr, "exr", ".exr", "OpenEXR", MapFileFormat::png},
    };
    return formats;
}

const MapFileFormatInfo& mapFileFormatInfo(MapFileFormat format) {
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        if (info.format == format) return info;
    }
    return mapFileFormats().front();
}

// The comparison is exact, case included; a name that matches no row gives nullopt.
std::optional<MapFileFormat> mapFileFormatNamed(std::string_view name) {
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        if (info.name == name) return info.format;
    }
    return std::nullopt;
}

// An unrecognised format name selects PNG instead of raising an error.
MapFileFormat fileFormatOf(const ExportOptions& options) {
    return mapFileFormatNamed(options.fileFormat).value_or(MapFileFormat::png);
}

MapFileFormat extraFileFormat(MapFileFormat format) { return mapFileFormatInfo(format).extras; }

// The pattern is expanded without an extension; the one belonging to the format is appended
// afterwards.
std::string patternFileName(std::string_view pattern, std::string_view sourceStem, MapKind kind, MapFileFormat format) {
    return expandNamePattern(pattern, sourceStem, {fileStem(kind), name(kind)}) +
           std::string(mapFileFormatInfo(format).extension);
}

// depth16All has no effect unless depth16 is set too; depth16 by itself covers only height and
// bump.
bool writesSixteenBit(MapKind kind, const ExportOptions& options) {
    return options.depth16 && (options.depth16All || kind == MapKind::height || kind == MapKind::bump);
}

std::vector<std::uint16_t> fieldToGray16(const Field& field) {
    std::vector<std::uint16_t> out(field.size());
    parallelFor(field.size(), detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            out[i] = static_cast<std::uint16_t>(scaledChannel(field[i], 65535));
        }
    });
    return out;
}

// Takes the slope at each pixel from its left and right and its upper and lower neighbours, then
// normalises (−gx, ±gy, 1) into three words. Neighbours wrap around at the borders whatever the
// seamless setting, which is not passed in. A flat field gives 32768, 32768, 65535 everywhere.
std::vector<std::uint16_t> normalMapRgb16(const Field& field, int width, int height, bool directXGreen, double slopeStrength) {
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    std::vector<std::uint16_t> out(3 * n);
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    // v in [−1, 1] to [0, 65535], rounded half away from zero; NaN is 0.
    const auto word = [](double v) -> std::uint16_t {
        // Maps −1 to 0, 0 to 32767.5 (stored as 32768) and 1 to 65535.
        const double scaled = v * 32767.5 + 32767.5;
        if (!(scaled > 0)) return 0;
        if (scaled >= 65535) return 65535;
        const auto whole = static_cast<std::uint32_t>(scaled);
        return static_cast<std::uint16_t>(whole + (scaled - whole >= 0.5 ? 1 : 0));
    };
    parallelFor(static_cast<std::size_t>(height), detail::rowsPerTask(width, detail::StepCost::rowFilter), [&](std::size_t y0, std::size_t y1) {
        for (auto y = static_cast<std::int64_t>(y0); y < static_cast<std::int64_t>(y1); ++y) {
            for (std::int64_t x = 0; x < w; ++x) {
                const double left = field[static_cast<std::size_t>(y * w + detail::wrapCoord(x - 1, w))];
                const double right = field[static_cast<std::size_t>(y * w + detail::wrapCoord(x + 1, w))];
                const double up = field[static_cast<std::size_t>(detail::wrapCoord(y - 1, h) * w + x)];
                const double down = field[static_cast<std::size_t>(detail::wrapCoord(y + 1, h) * w + x)];
                const double gx = (right - left) * slopeStrength;
                const double gy = (down - up) * slopeStrength;
                const double nx = -gx;
                // Only the green channel differs between the two conventions; red and blue stay
                // the same.
                const double ny = directXGreen ? -gy : gy;
                // The added 1 is the squared z component; it keeps the length at 1 or more, so the
                // divisions below cannot be by zero.
                const double len = std::sqrt((nx * nx + ny * ny) + 1);
                std::uint16_t* px = out.data() + 3 * static_cast<std::size_t>(y * w + x);
                px[0] = word(nx / len);
                px[1] = word(ny / len);
                px[2] = word(1 / len);
            }
        }
    });
    return out;
}

// Undoes premultiplication on a copy, leaving alpha as it is.
std::vector<std::uint8_t> straightRgba8(ByteView premultiplied) {
    std::vector<std::uint8_t> out(premultiplied.begin(), premultiplied.end());
    const std::size_t pixels = out.size() / 4;
    parallelFor(pixels, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::uint8_t* px = out.data() + 4 * i;
            const unsigned alpha = px[3];
            // At full alpha the premultiplied and straight colours are equal.
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) {
                // Adding half of alpha rounds the division to nearest: 64 at alpha 128 gives
                // (16320 + 64) / 128 = 128. A colour above its alpha would exceed the byte, as 200
                // at alpha 100 gives 510, hence the cap at 255. Alpha 0 has no colour to recover
                // and would divide by zero.
                px[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (px[c] * 255u + alpha / 2) / alpha));
            }
        }
    });
    return out;
}

// Packs three bytes per pixel: occlusion in red, roughness in green and one constant metalness in
// blue. Both inputs have four bytes per pixel, of which only the first is read.
std::vector<std::uint8_t> packOrm(ByteView occlusion, ByteView roughness, double metalness) {
    if (occlusion.size() != roughness.size() || occlusion.size() % 4 != 0) {
        throw std::invalid_argument("occlusion and roughness maps of different sizes");
    }
    const auto blue = static_cast<std::uint8_t>(scaledChannel(metalness, 255));
    const std::size_t pixels = occlusion.size() / 4;
    std::vector<std::uint8_t> out(pixels * 3);
    parallelFor(pixels, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            out[3 * i] = occlusion[4 * i];
            out[3 * i + 1] = roughness[4 * i];
            out[3 * i + 2] = blue;
        }
    });
    return out;
}

// Packs four bytes per pixel: constant metalness in red, occlusion in green, 255 in blue and
// inverted roughness in alpha.
std::vector<std::uint8_t> packMaskMap(ByteView occlusion, ByteView roughness, double metalness) {
    if (occlusion.size() != roughness.size() || occlusion.size() % 4 != 0) {
        throw std::invalid_argument("occlusion and roughness maps of different sizes");
    }
    const auto red = static_cast<std::uint8_t>(scaledChannel(metalness, 255));
    std::vector<std::uint8_t> out(occlusion.size());
    parallelFor(out.size() / 4, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            out[4 * i] = red;
            out[4 * i + 1] = occlusion[4 * i];
            out[4 * i + 2] = 255;
            // Rough becomes low and smooth high: a roughness of 200 is stored as 55.
            out[4 * i + 3] = static_cast<std::uint8_t>(255 - roughness[4 * i]);
        }
    });
    return out;
}

}  // namespace corvane
