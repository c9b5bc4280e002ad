#pragma once

#include "recipe/recipe.h"

#include <QString>

namespace corvane {

/// The largest settings file read: a thousand times what the settings take.
inline constexpr qint64 kMostRecipeFileBytes = 1 << 20;

/// The recipe in the file at `path`. Raises RecipeError with the reason
/// alone ("No such file or directory", `unknown field "maps.ao.radius"`,
/// "too large: 3.0 GB; at most 1.0 MB"); callers name the file.
Recipe readRecipeFile(const QString& path);

/// Replaces the file at `path` with the recipe's JSON text, as an export
/// replaces a map: whole or not at all. Raises CodecError.
void writeRecipeFile(const QString& path, const Recipe& recipe);

}  // namespace corvane
