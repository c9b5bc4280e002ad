#pragma once

#include "recipe/recipe.h"

#include <string>
#include <vector>

namespace corvane {

/// The corvane-bake options that bake `recipe`'s maps: "--set KIND.FIELD=VALUE"
/// for every setting that differs from its kind's default (kinds and fields in
/// their fixed order, numbers in their shortest exact form), then the source
/// settings and the export options that differ from theirs.
std::vector<std::string> recipeArguments(const Recipe& recipe);

/// The words as one command line that a POSIX shell splits back into the
/// same words: plain words stay bare, others are single-quoted.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace corvane
