#pragma once

// The work behind the export options (export_options.h): names from a
// pattern, height and bump as 16-bit grey, the source itself as the base
// colour beside its maps, and the packed occlusion-roughness-metalness file
// game engines read.

#include "pipeline/export_options.h"
#include "pipeline/naming_presets.h"
#include "pipeline/map_kind.h"
#include "pipeline/shared_array.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// The file format of the maps. PNG by default; TGA for game pipelines;
/// TIFF for print and film tools; OpenEXR for displacement at full
/// precision (the grey maps as their float fields). What each can hold and
/// how it is written is its writer record's (codec/writers/map_writer.h).
enum class MapFileFormat { png, tga, tiff, exr };

/// A format's names: the table the command line, the recipe, the dialog and
/// the file names read.
struct MapFileFormatInfo {
    MapFileFormat format;
    std::string_view name;       ///< as --format takes it and ExportOptions::fileFormat holds it: "png"
    std::string_view extension;  ///< with its dot: ".png"
    std::string_view label;      ///< as the window shows it: "PNG"
    /// The format of the 8-bit extra files (the base colour, the packed ORM
    /// file) beside such maps: the format itself, or PNG for one whose files
    /// hold data, not pictures.
    MapFileFormat extras;
};

/// Every format, PNG first.
const std::vector<MapFileFormatInfo>& mapFileFormats();
const MapFileFormatInfo& mapFileFormatInfo(MapFileFormat format);
/// The format called `name`, or nothing.
std::optional<MapFileFormat> mapFileFormatNamed(std::string_view name);
/// The options' format; PNG for a name no format has (exportOptionsProblem refuses those).
MapFileFormat fileFormatOf(const ExportOptions& options);

/// The format of the extra files beside maps of `format` (its row's `extras`).
MapFileFormat extraFileFormat(MapFileFormat format);

/// The file name, the format's extension added, of `kind`'s map under
/// `pattern` with the plain words (for examples of a pattern being typed).
std::string patternFileName(std::string_view pattern, std::string_view sourceStem, MapKind kind,
                            MapFileFormat format = MapFileFormat::png);

/// Whether `kind` is written at 16 bits under `options` (height and bump with
/// depth16, every kind with depth16All too), and so from its float field
/// rather than its 8-bit map: grey, or for the normal map RGB.
bool writesSixteenBit(MapKind kind, const ExportOptions& options);

/// A height or bump field as 16-bit grey: each value clamped to [0, 1],
/// × 65535, rounded half away from zero (NaN becomes 0).
std::vector<std::uint16_t> fieldToGray16(const Field& field);

/// The normal map as 16-bit RGB from the shaped height it is made of: the
/// vector normalFromHeight encodes (neighbours wrapped, green mirrored with
/// directXGreen), each component v as v × 32767.5 + 32767.5 rounded half
/// away from zero, so that the 8-bit map is this one rounded to 8 bits.
std::vector<std::uint16_t> normalMapRgb16(const Field& field, int width, int height, bool directXGreen, double slopeStrength);

/// Premultiplied RGBA8 (the source as the bake reads it) with straight alpha,
/// as a PNG holds it: opaque pixels unchanged, each colour of the others
/// round(c × 255 / a) (at most 255), and fully transparent ones (0, 0, 0, 0).
std::vector<std::uint8_t> straightRgba8(ByteView premultiplied);

/// The packed file's pixels as RGB8: R the occlusion map's grey, G the
/// roughness map's grey (both grey RGBA8 maps of one size), B the metalness
/// clamped to [0, 1] × 255, rounded. Raises std::invalid_argument when the
/// two maps differ in size.
std::vector<std::uint8_t> packOrm(ByteView occlusion, ByteView roughness, double metalness);

/// Unity HDRP's mask map as RGBA8: R the metalness clamped to [0, 1] × 255,
/// rounded; G the occlusion map's grey; B 255 (no detail mask: every detail
/// map shows); A the smoothness, 255 minus the roughness map's grey (1 −
/// roughness, exactly). Raises std::invalid_argument when the maps differ in size.
std::vector<std::uint8_t> packMaskMap(ByteView occlusion, ByteView roughness, double metalness);

}  // namespace corvane
