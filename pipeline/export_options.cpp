/*
 * Declares the export options as one constant table and answers lookups over it. The choice lists
 * are built first, two of them copied from the format and naming tables and two written out here,
 * and the option rows then hold spans over those lists. Each row also carries a pointer to the
 * ExportOptions member it sets, so a caller can go from a row to the value without knowing the
 * option. The remaining functions turn a compression name into its enum value, read the joined
 * material list and find a row by name. All of them compare text exactly, so the spellings in the
 * lists are what stored options must hold.
 */
#include "pipeline/export_options.h"

#include "pipeline/export_maps.h"
#include "pipeline/naming_presets.h"

#include <array>
#include <vector>

namespace corvane {

namespace {

// The formats' own table gives the choices.
const std::vector<Choice> kFileFormats = [] {
    // A Choice holds views, not strings, so the characters behind the format table's names and
    // labels must live as long as this list. The choices keep the table's order.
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

// The presets' own table gives the namings.
const std::vector<Choice> kNamings = [] {
    // As with the formats, only views are copied: the preset table's text must outlive this list.
    std::vector<Choice> choices;
    for (const NamingPreset& preset : namingPresets()) choices.push_back({preset.name, preset.label});
    return choices;
}();

// The row for these is repeatable, and its values are joined by ',' in this order, so giving usd
// and then gltf still yields "gltf,usd", the last entry. The empty value matches the member's
// default.
const std::array kMaterials{
    Choice{"", "None"},
    Choice{"gltf", "glTF 2.0 (.gltf)"},
    Choice{"usd", "USD (.usda)"},
    Choice{"gltf,usd", "glTF 2.0 and USD"},
};

// Must stay below the four lists: statics in one file are initialised in order, and a span taken
// from a vector not yet built would not cover its choices. The values are positional, so after the
// settings key come min, max, valueRow, enabledBy, choices, choiceOf, repeatable and the implied
// pair; a skipped one needs its {} or 0. Rows refer to each other by name: orm's valueRow is
// "metalness", whose enabledBy is "orm".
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
        "naming", &ExportOptions::naming, "naming", "NAMING",
        "how the files are named: plain (height-map.png, the default),\n"
        "engine (brick_height.png), polyhaven (brick_disp.png,\n"
        "brick_nor_gl.png), ambientcg (brick_Displacement.png, both\n"
        "brick_NormalGL.png and brick_NormalDX.png) or unreal\n"
        "(T_brick_H.png, T_brick_N.png in DirectX style); the presets\n"
        "write the normal map in the convention their names say",
        "File names", "export/naming", 0, 0, {}, {}, kNamings, "naming"},
    ExportOptionRow{
        "namePattern", &ExportOptions::namePattern, "name", "PATTERN",
        "file names of your own with the plain naming, without extension:\n"
        "{source} is the input's name without its last extension, {map}\n"
        "the kind's file stem, {suffix} the kind's name (default:\n"
        "{map}-map; as {source}_{suffix}: brick_roughness.png)",
        "Pattern", "export/namePattern", 0, 0, {}, {}, {}, {}, false, "naming", "plain"},
    ExportOptionRow{"depth16", &ExportOptions::depth16, "depth16", "[all]",
                    "write height and bump as 16-bit grey PNG (or TIFF);\n"
                    "=all: every map, the grey maps from their float values,\n"
                    "the normal map as 16-bit RGB from its vectors",
                    "Height and bump as 16-bit grey (PNG or TIFF)", "export/depth16", 0, 0, "depth16All"},
    ExportOptionRow{"depth16All", &ExportOptions::depth16All, "", "", "", "Every map in 16 bits (PNG or TIFF)",
                    "export/depth16All", 0, 0, {}, "depth16"},
    ExportOptionRow{
        "baseColour", &ExportOptions::baseColour, "base-colour", "",
        "also write the input as the base colour map beside its maps, 8-bit\n"
        "RGBA in their format (PNG beside exr; PATTERN with {map} as\n"
        "base-color and {suffix} as color: base-color-map.png,\n"
        "brick_color.png)",
        "Also write the source as base colour", "export/baseColour"},
    ExportOptionRow{
        "orm", &ExportOptions::orm, "orm", "[METALNESS]",
        "also write the packed ORM file (PATTERN with {map} and {suffix}\n"
        "as orm): R occlusion, G roughness, B the metalness from 0 to 1\n"
        "(default 0; give it as --orm=M or --orm M)",
        "Packed ORM file (occlusion, roughness, metalness)", "export/orm", 0, 0, "metalness"},
    ExportOptionRow{"metalness", &ExportOptions::metalness, "", "", "", "Metalness", "export/metalness", 0, 1, {}, "orm"},
    ExportOptionRow{
        "maskMap", &ExportOptions::maskMap, "mask-map", "[METALNESS]",
        "also write Unity HDRP's mask map ({source}_MaskMap with game\n"
        "engine names, mask-map.png plain): R the metalness from 0 to 1\n"
        "(default 0), G occlusion, B detail mask (white), A smoothness\n"
        "(1 - roughness)",
        "Unity HDRP mask map (metalness, occlusion, detail, smoothness)", "export/maskMap", 0, 0, "maskMetalness"},
    ExportOptionRow{"maskMetalness", &ExportOptions::maskMetalness, "", "", "", "Mask map metalness",
                    "export/maskMetalness", 0, 1, {}, "maskMap"},
    ExportOptionRow{
        "materials", &ExportOptions::materials, "material", "gltf|usd",
        "also write a material on a plane beside the maps (repeatable):\n"
        "gltf, a glTF 2.0 file (PNG maps; implies --base-colour and\n"
        "--orm), usd, a USD file with a UsdPreviewSurface; named\n"
        "{source}.gltf, or material.gltf beside plain names",
        "Also write a material", "export/materials", 0, 0, {}, {}, kMaterials, "material", true},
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

// The span views a static array, so it and pointers to its rows stay valid until the program ends.
std::span<const ExportOptionRow> exportOptionRows() { return kRows; }

// The position in kCompressions is the enum value: "small" is found at index 2 and becomes
// PngCompression::small. Reordering either one alone would silently change what a name selects. An
// empty or differently cased name gives nothing.
std::optional<PngCompression> compressionFromName(std::string_view name) {
    for (std::size_t i = 0; i < kCompressions.size(); ++i) {
        if (kCompressions[i].value == name) return static_cast<PngCompression>(i);
    }
    return std::nullopt;
}

// Compares the whole joined list, so "usd,gltf" would count as neither material;
// writesBaseColour() depends on this answer too.
bool ExportOptions::gltfMaterial() const { return materials == "gltf" || materials == "gltf,usd"; }
bool ExportOptions::usdMaterial() const { return materials == "usd" || materials == "gltf,usd"; }

// Searches by member name, not by flag: "baseColour" finds a row, "base-colour" does not. The
// names in valueRow, enabledBy and impliesRow can be looked up here, and an empty one gives null
// because no row has an empty name.
const ExportOptionRow* findExportOption(std::string_view name) {
    for (const ExportOptionRow& row : kRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace corvane
