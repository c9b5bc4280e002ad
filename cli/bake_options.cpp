/*
 * Turns the parsed options into the settings that each kind is baked with. settingsFor() layers
 * the base, the preset and the assignments on a copy, with applyAssignment() writing one field at
 * a time. recipeOf() gets its settings from the same function, so the recipe agrees with what is
 * baked. sourceStem() stands apart and only names an input.
 */
#include "cli/bake_options.h"

#include "cli/standard_input.h"
#include "recipe/source_stem.h"

#include <QFileInfo>

#include <type_traits>
#include <variant>

namespace corvane::cli {

void applyAssignment(const SettingAssignment& assignment, MapSettings& settings) {
    std::visit(
        [&](auto member) {
            // The type of the field's member pointer picks the value: a double member takes
            // number, any other takes truth. The field must not be null.
            if constexpr (std::is_same_v<decltype(member), double MapSettings::*>) {
                settings.*member = assignment.number;
            } else {
                settings.*member = assignment.truth;
            }
        },
        assignment.field->member);
}

MapSettings settingsFor(MapKind kind, const BakeOptions& options) {
    MapSettings settings = options.base[kind];
    if (options.preset) applyPreset(*options.preset, settings);
    for (const SettingAssignment& assignment : options.assignments) {
        // Later assignments win even over narrower ones: one for this kind followed by one for
        // every kind leaves the second value.
        if (!assignment.kind || *assignment.kind == kind) applyAssignment(assignment, settings);
    }
    return settings;
}

Recipe recipeOf(const BakeOptions& options) {
    Recipe recipe;
    for (MapKind kind : kAllMapKinds) recipe[kind] = settingsFor(kind, options);
    recipe.exportOptions = options.exportOptions;
    recipe.source = options.source;
    return recipe;
}

QString sourceStem(const QString& input) {
    if (isStandardInput(input)) return QString::fromLatin1(kStandardInputStem);
    // A path with no file name ("deep/") has no stem, and is refused where the stem must name a folder.
    const QString fileName = QFileInfo(input).fileName();
    return fileName.isEmpty() ? QString() : fileSourceStem(fileName);
}

}  // namespace corvane::cli
