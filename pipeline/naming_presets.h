#pragma once

// How the files of an export are named: the presets that asset libraries and
// engines use, or the user's own pattern, in one table read by the command
// line, the dialog, the writers and the tests.

#include "pipeline/map_kind.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

struct ExportOptions;
enum class MapFileFormat;

/// The files an export writes besides one map per kind.
enum class ExtraFile {
    normalOpenGL,   ///< the normal map in the OpenGL convention, when it is not the baked one's
    normalDirectX,  ///< the same in the DirectX convention
    baseColour,     ///< the source itself
    orm,            ///< R occlusion, G roughness, B metalness
    maskMap,        ///< Unity HDRP: R metalness, G occlusion, B detail mask, A smoothness
    gltfMaterial,   ///< a glTF 2.0 material on a plane
    usdMaterial,    ///< a USD material (UsdPreviewSurface) on a plane
};

/// One file of an export: a kind's map or one of the extra files.
using ExportFile = std::variant<MapKind, ExtraFile>;

/// Which normal maps a naming writes: the one the bake made, or the one (or
/// both) its users read whatever the bake's setting.
enum class NormalConventions { asBaked, openGL, directX, both };

/// A preset's own word for one file, put in its pattern's {suffix}.
struct PresetWord {
    ExportFile file;
    std::string_view suffix;
};

/// One way to name an export's files: a pattern and the words it fills in.
/// Files a preset has no word for take the plain {suffix} ("cavity",
/// "basecolor" is "color"), so every file has a name under every preset.
struct NamingPreset {
    std::string_view name;     ///< as --naming takes it: "polyhaven"
    std::string_view label;    ///< as the dialog shows it: "Poly Haven"
    std::string_view pattern;  ///< "{source}_{suffix}"; the plain naming's is the options' namePattern
    NormalConventions normals;
    std::span<const PresetWord> words;
};

/// Every naming, in the order help and dialog show them: plain (by
/// ExportOptions::namePattern, "{map}-map" unless the user gives another),
/// engine, polyhaven, ambientcg, unreal.
std::span<const NamingPreset> namingPresets();
/// The naming called `name`, or null.
const NamingPreset* findNamingPreset(std::string_view name);

/// The naming the options name their files by (the plain one for a name no
/// preset has: exportOptionsProblem refuses those), and in `pattern` its
/// pattern: the options' own under the plain naming.
const NamingPreset& namingOf(const ExportOptions& options, std::string* pattern = nullptr);

/// What {map} and {suffix} become for `file` under `naming`.
struct FileWords {
    std::string_view map;
    std::string_view suffix;
};
FileWords wordsOf(const NamingPreset& naming, ExportFile file);

/// The file name of `file` (its extension added: the format's for the maps,
/// PNG for the extra pictures beside OpenEXR maps, ".gltf" and ".usda" for
/// the materials) under the options' naming, for a source named `sourceStem`.
std::string exportFileName(const ExportOptions& options, std::string_view sourceStem, ExportFile file);

/// The pattern with {source}, {map} and {suffix} filled in; unknown braces
/// stay as written (namePatternProblem refuses them).
std::string expandNamePattern(std::string_view pattern, std::string_view source, FileWords words);

/// One file an export of some kinds writes, with its name.
struct NamedExportFile {
    std::string fileName;
    ExportFile file;
};

/// Every file an export of `kinds` writes under `options`: the maps in
/// MapKind order (a normal map per convention the naming or a material
/// needs), then the base colour, the packed ORM file, the mask map and the
/// materials, as the options ask for them. `bakedDirectX` is the normal
/// map's convention as baked. Nothing is checked here.
std::vector<NamedExportFile> exportFileNames(std::span<const MapKind> kinds, const ExportOptions& options,
                                             std::string_view sourceStem, bool bakedDirectX = false);

/// Whether `file` is the normal map in the DirectX convention, given the
/// convention the bake used: for MapKind::normal that one, for the extras theirs.
bool isDirectXNormal(ExportFile file, bool bakedDirectX);

/// Why `pattern` cannot name an export, or nothing when it can: an empty
/// pattern, a folder separator, a brace that is no placeholder, or two files
/// of one export (the maps, the normal map of either convention, the base
/// colour, the packed file, the mask map) with the same name.
std::optional<std::string> namePatternProblem(std::string_view pattern, std::string_view sourceStem);

/// Why the options cannot name the files of an export of every kind, or
/// nothing when they can: the pattern's own problem (namePatternProblem) when
/// they name files by a pattern, or two files of the export under one name.
std::optional<std::string> namingProblem(const ExportOptions& options, std::string_view sourceStem);

}  // namespace corvane
