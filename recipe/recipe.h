#pragma once

// A recipe is everything that decides the files a bake writes, apart from
// the source: what is done to the source first, every kind's settings and
// the export options. The window saves
// and opens recipes, corvane-bake reads and writes them, and exported maps
// carry theirs, all as the one JSON text below.

#include "pipeline/export_maps.h"
#include "pipeline/export_options.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/source_settings.h"
#include "pipeline/style_presets.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kRecipeFormat = "corvane-recipe";
inline constexpr int kRecipeVersion = 1;
/// What recipe files are called: "brick.corvane.json".
inline constexpr std::string_view kRecipeSuffix = ".corvane.json";

struct Recipe {
    /// Every kind's defaults and the default export options.
    Recipe();

    MapSettings& operator[](MapKind kind) { return settings[static_cast<std::size_t>(index(kind))]; }
    const MapSettings& operator[](MapKind kind) const { return settings[static_cast<std::size_t>(index(kind))]; }

    std::array<MapSettings, kMapKindCount> settings;  ///< in MapKind order
    ExportOptions exportOptions;
    SourceSettings source;  ///< the steps on the source before its maps

    bool operator==(const Recipe&) const = default;
};

/// A text that is no recipe this program can use. The message is one line
/// and names the field at fault: `unknown field "maps.ao.radius"`.
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The recipe as JSON text (UTF-8, ending in a newline): the format and its
/// version, each kind's settings by field name, preceded by the
/// name of the preset they still hold if any, the export options, and the
/// source settings when they differ from the defaults (so files baked with
/// every source step off record what they always did). Every
/// number is written in the shortest form that reads back as the same
/// double. Raises std::invalid_argument for a setting that is not finite,
/// which JSON cannot hold.
std::string recipeJson(const Recipe& recipe);

/// Reads a recipe written by recipeJson, or by hand. What is left out takes
/// its default; a kind's "preset" applies before its fields. Raises
/// RecipeError for anything else: text that is not JSON, another format or
/// version, an unknown field, a value of the wrong type or one a bake refuses.
Recipe readRecipe(std::string_view json);

/// The preset whose five values `settings` hold, or nullptr.
const StylePreset* matchingPreset(const MapSettings& settings);

}  // namespace corvane
