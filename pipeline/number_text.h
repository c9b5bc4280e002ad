#pragma once

#include <string>

namespace corvane {

/// The shortest decimal text that reads back as exactly `value`: "41.3",
/// "0.35", "1e+20". Settings written for people and programs to read back
/// (recipes, command lines, messages) all use it, so no text ever rounds a
/// value the bake would see differently.
std::string shortestText(double value);

}  // namespace corvane
