#include "pipeline/export_options.h"

#include "pipeline/export_maps.h"

#include <array>
#include <vector>

namespace corvane {

namespace {

// The formats' own table gives the choices.
const std::vector<Choice> kFileFormats = [] {
    std::vector<Choice> choices;
    for (const MapFileFormatInfo& info : mapFileFormats()) choices.push_back({info.name, info.label});
    return choices;
}();

// In the order of PngCompression.
const std::array kCompressions{
    Choice{"balanced", "Balanced · the default"},
    Choice{"fast", "Fast · about a quarter of the processor time, larger files"},
    Choice{"small", "Small · the smallest files, about twenty times the time"},
};

const std::array kRows{
    ExportOptionRow{
        "fileFormat", &ExportOptions::fileFormat, "format", "FORMAT",
        "the maps' file format: png (default), tga (8-bit, run-length),\n"
        "tiff (Deflate) or exr (32-bit float: the grey maps hold their\n"
        "float values, the normal map its encoded values from 0 to 1);\n"
        "the extension follows it; the ORM and base colour files stay\n"
        "PNG beside exr",
        "File format", "export/format", 0, 0, {}, {}, kFileFormats, "file format"},
    ExportOptionRow{
        "namePattern", &ExportOptions::namePattern, "name", "PATTERN",
        "file names, without extension: {source} is the input's name\n"
        "without its last extension, {map} the kind's file stem, {suffix}\n"
        "the kind's name (default: {map}-map; {source}_{suffix} gives the\n"
        "names game engines pick up, such as brick_roughness.png)",
        "File names", "export/namePattern"},
    ExportOptionRow{"depth16", &ExportOptions::depth16, "depth16", "", "write height and bump as 16-bit grey PNG (or TIFF)",
                    "Height and bump as 16-bit grey (PNG or TIFF)", "export/depth16"},
    ExportOptionRow{
        "baseColour", &ExportOptions::baseColour, "base-colour", "",
        "also write the input as the base colour map beside its maps, 8-bit\n"
        "RGBA in their format (PNG beside exr; PATTERN with {map} as\n"
        "base-color and {suffix} as basecolor: base-color-map.png,\n"
        "brick_basecolor.png)",
        "Also write the source as base colour", "export/baseColour"},
    ExportOptionRow{
        "orm", &ExportOptions::orm, "orm", "[METALNESS]",
        "also write the packed ORM file (PATTERN with {map} and {suffix}\n"
        "as orm): R occlusion, G roughness, B the metalness from 0 to 1\n"
        "(default 0; give it as --orm=M or --orm M)",
        "Packed ORM file (occlusion, roughness, metalness)", "export/orm", 0, 0, "metalness"},
    ExportOptionRow{"metalness", &ExportOptions::metalness, "", "", "", "Metalness", "export/metalness", 0, 1, {}, "orm"},
    ExportOptionRow{
        "compression", &ExportOptions::compression, "compression", "MODE",
        "balanced (the default) deflates with zlib; fast with ISA-L in\n"
        "the same bands: about a quarter of the processor time for about\n"
        "a quarter more bytes; small with zlib's highest level: about a\n"
        "seventh fewer bytes for about twenty times the time; the same\n"
        "pixels",
        "Compression", "export/compression", 0, 0, {}, {}, kCompressions, "compression"},
};

}  // namespace

std::span<const ExportOptionRow> exportOptionRows() { return kRows; }

std::optional<PngCompression> compressionFromName(std::string_view name) {
    for (std::size_t i = 0; i < kCompressions.size(); ++i) {
        if (kCompressions[i].value == name) return static_cast<PngCompression>(i);
    }
    return std::nullopt;
}

const ExportOptionRow* findExportOption(std::string_view name) {
    for (const ExportOptionRow& row : kRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace corvane
