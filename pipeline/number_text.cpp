/*
 * Formats a double through std::to_chars, which ignores the locale and writes no terminator.
 */
#include "pipeline/number_text.h"

#include <charconv>

namespace corvane {

std::string shortestText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace corvane
