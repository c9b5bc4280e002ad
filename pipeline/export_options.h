#pragma once

// The export choices, and the one table that declares each of them for
// every front end: the command line's parser and help, the window's
// dialog and the settings it remembers read exportOptionRows(); a new option
// is a member here and a row there.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

/// The export-all names by default: "height-map.png".
inline constexpr std::string_view kDefaultNamePattern = "{map}-map";
/// Names that material set-up tools of game engines pick up: "brick_height.png".
inline constexpr std::string_view kEngineNamePattern = "{source}_{suffix}";

/// One value a choice may take, and how the window names it.
struct Choice {
    std::string_view value;  ///< as the command line, recipes and the remembered settings give it
    std::string_view label;  ///< the dialog's
};

/// How hard the PNG writer compresses. The pixels are the same either way.
enum class PngCompression {
    balanced,  ///< zlib at a middle level: the default
    fast,      ///< ISA-L: about a quarter of the processor time, about a quarter more bytes
    small,     ///< zlib at its highest level: about a seventh fewer bytes, about twenty times the processor time
};

/// The compression `name` gives ("balanced", "fast", "small"), or nothing; the names
/// are the choices of the compression row.
std::optional<PngCompression> compressionFromName(std::string_view name);

/// What an export writes besides the default 8-bit RGBA maps, all chosen by
/// the user; the defaults write exactly the plain maps.
struct ExportOptions {
    /// The maps' file format by its --format name ("png", "tga", "tiff",
    /// "exr"; see MapFileFormat in export_maps.h); the extension follows it.
    std::string fileFormat{"png"};
    /// File names without the extension: {source} is the source's file stem, {map}
    /// the kind's file stem ("ambient-occlusion"), {suffix} its short name ("ao").
    std::string namePattern{kDefaultNamePattern};
    /// How the files are named: a preset of naming_presets.h by its --naming
    /// name ("plain", "engine", "polyhaven", "ambientcg", "unreal"). The
    /// plain naming names them by namePattern, the others by their own.
    std::string naming{"plain"};
    bool depth16 = false;    ///< height and bump as 16-bit grey PNG, from the float field
    /// With depth16: every map at 16 bits, the grey maps from their float
    /// fields and the normal map as 16-bit RGB from its vectors.
    bool depth16All = false;
    bool baseColour = false; ///< also the source itself, named as a base colour map
    bool orm = false;        ///< also the packed file: R occlusion, G roughness, B metalness
    double metalness = 0;    ///< the ORM's constant blue, 0 to 1
    /// How the PNG writer compresses, by name: "balanced" or "fast" (see PngCompression).
    std::string compression{"balanced"};
    bool maskMap = false;      ///< also Unity HDRP's mask map: R metalness, G occlusion, B detail mask, A smoothness
    double maskMetalness = 0;  ///< the mask map's constant red, 0 to 1
    /// The material files to write beside the maps, by their --material
    /// names in the choices' order joined by ',' ("gltf", "usd",
    /// "gltf,usd"); empty for none.
    std::string materials;

    bool gltfMaterial() const;
    bool usdMaterial() const;
    /// Whether the base colour file is written: asked for, or read by a glTF material.
    bool writesBaseColour() const { return baseColour || gltfMaterial(); }

    bool operator==(const ExportOptions&) const = default;
};

/// One export option. Its kind of value (recipe/value_kinds.h) is its
/// member's: text (an argument, a line edit) or, with choices, a choice (one
/// of them, a drop-down); a switch (a flag, a check box); a number (a value
/// in [min, max], a spin box).
struct ExportOptionRow {
    using Member = std::variant<std::string ExportOptions::*, bool ExportOptions::*, double ExportOptions::*>;

    std::string_view name;  ///< the member's name: the dialog's widget and any saved form
    Member member;
    /// The command line's long option without "--". Empty: set only through
    /// the flag of the row whose `valueRow` names this one.
    std::string_view flag;
    /// After the flag in the help: the argument ("PATTERN"), in brackets when
    /// optional ("[METALNESS]"); empty for a flag without one.
    std::string_view valueName;
    /// The help text beside the flag: its lines joined by '\n', each under 80 columns with the indent.
    std::string_view help;
    std::string_view dialogLabel;
    std::string_view settingsKey;  ///< the key it is remembered under between runs
    double min = 0;  ///< a number's range
    double max = 0;
    /// A truth row's optional value: the number row it sets ("--orm 0.2" sets
    /// metalness), or the truth row that the word "all" turns on ("--depth16=all").
    std::string_view valueRow = {};
    /// The truth row a dependent option needs: the dialog offers it only while that row is on.
    std::string_view enabledBy = {};
    /// A text row that takes only these values (a choice); empty: any text.
    std::span<const Choice> choices = {};
    /// What a choice is of, as a refusal names it: "file format".
    std::string_view choiceOf = {};
    /// A choice row whose flag may be given again, each time one more of the
    /// choices without a ',': the values are kept in choice order, joined by ','.
    bool repeatable = false;
    /// A text row that, given on the command line, also sets the text row
    /// `impliesRow` to `impliesValue` unless that row is given too ("--name P"
    /// names files by the pattern, whatever naming a settings file chose).
    std::string_view impliesRow = {};
    std::string_view impliesValue = {};
};

/// Every export option, in the order help and dialog show them.
std::span<const ExportOptionRow> exportOptionRows();
/// The row called `name`, or null.
const ExportOptionRow* findExportOption(std::string_view name);

}  // namespace corvane
