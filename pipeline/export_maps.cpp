#include "pipeline/export_maps.h"

#include "pipeline/clipped_text.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

namespace {

// The pattern with each placeholder replaced; unknown braces stay as written
// (namePatternProblem refuses them).
std::string expand(std::string_view pattern, std::string_view source, std::string_view map, std::string_view suffix) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const auto matches = [&](std::string_view placeholder) { return pattern.substr(i, placeholder.size()) == placeholder; };
        if (matches("{source}")) {
            out += source;
            i += 8;
        } else if (matches("{map}")) {
            out += map;
            i += 5;
        } else if (matches("{suffix}")) {
            out += suffix;
            i += 8;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// v clamped to [0, 1] × full, rounded half away from zero; NaN is 0. The
// fraction is taken exactly, so no value just below a half rounds up.
std::uint32_t scaledChannel(double v, double full) {
    v = detail::clamp01(v);
    if (!(v >= 0)) return 0;
    const double scaled = v * full;
    const auto whole = static_cast<std::uint32_t>(scaled);
    return whole + (scaled - whole >= 0.5 ? 1 : 0);
}

// Folder separators on every system the files may be copied to.
bool hasSeparator(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

const std::vector<MapFileFormatInfo>& mapFileFormats() {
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

std::optional<MapFileFormat> mapFileFormatNamed(std::string_view name) {
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        if (info.name == name) return info.format;
    }
    return std::nullopt;
}

MapFileFormat fileFormatOf(const ExportOptions& options) {
    return mapFileFormatNamed(options.fileFormat).value_or(MapFileFormat::png);
}

MapFileFormat extraFileFormat(MapFileFormat format) { return mapFileFormatInfo(format).extras; }

std::string patternFileName(std::string_view pattern, std::string_view sourceStem, MapKind kind, MapFileFormat format) {
    return expand(pattern, sourceStem, fileStem(kind), name(kind)) + std::string(mapFileFormatInfo(format).extension);
}

std::string ormFileName(std::string_view pattern, std::string_view sourceStem, MapFileFormat format) {
    return expand(pattern, sourceStem, "orm", "orm") + std::string(mapFileFormatInfo(extraFileFormat(format)).extension);
}

std::string baseColourFileName(std::string_view pattern, std::string_view sourceStem, MapFileFormat format) {
    return expand(pattern, sourceStem, "base-color", "basecolor") +
           std::string(mapFileFormatInfo(extraFileFormat(format)).extension);
}

std::optional<std::string> namePatternProblem(std::string_view pattern, std::string_view sourceStem) {
    if (pattern.empty()) return "the file-name pattern is empty";
    if (hasSeparator(pattern)) return "a file-name pattern cannot hold a folder separator (/ or \\)";
    if (expand(pattern, "", "", "").find_first_of("{}") != std::string::npos) {
        return "unknown placeholder in '" + clippedText(pattern) + "' (placeholders: {source}, {map}, {suffix})";
    }
    // A source stem with a separator would put files in another folder.
    if (hasSeparator(patternFileName(pattern, sourceStem, MapKind::ao))) {
        return "the source's name '" + clippedText(sourceStem) + "' holds a folder separator";
    }
    std::vector<std::pair<std::string, std::string>> names;  // file name, what it holds
    for (MapKind kind : kAllMapKinds) names.emplace_back(patternFileName(pattern, sourceStem, kind), std::string(name(kind)));
    names.emplace_back(baseColourFileName(pattern, sourceStem), "base colour");
    names.emplace_back(ormFileName(pattern, sourceStem), "orm");
    for (std::size_t a = 0; a < names.size(); ++a) {
        if (names[a].first == ".png") return "the pattern '" + clippedText(pattern) + "' gives an empty file name";
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            if (names[a].first == names[b].first) {
                return "the pattern '" + clippedText(pattern) + "' gives " + names[a].second + " and " + names[b].second +
                       " the same name, " + clippedText(names[a].first) + " (put {map} or {suffix} in it)";
            }
        }
    }
    return std::nullopt;
}

bool writesSixteenBit(MapKind kind, const ExportOptions& options) {
    return options.depth16 && (kind == MapKind::height || kind == MapKind::bump);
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

std::vector<std::uint8_t> straightRgba8(ByteView premultiplied) {
    std::vector<std::uint8_t> out(premultiplied.begin(), premultiplied.end());
    const std::size_t pixels = out.size() / 4;
    parallelFor(pixels, detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::uint8_t* px = out.data() + 4 * i;
            const unsigned alpha = px[3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) {
                px[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (px[c] * 255u + alpha / 2) / alpha));
            }
        }
    });
    return out;
}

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

}  // namespace corvane
