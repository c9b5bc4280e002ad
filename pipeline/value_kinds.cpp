/*
 * Small shared helpers that turn numbers, switches and choices into text, parse or check them, and
 * word the refusals. exportTextRefusal ties the choice helpers together: findChoice decides, and
 * choiceRefusal words the answer with the list from choiceValues.
 */
#include "pipeline/value_kinds.h"

#include "pipeline/clipped_text.h"
#include "pipeline/number_text.h"

#include <cmath>

namespace corvane {

std::string numberText(double value) { return shortestText(value); }

// Both ends are included. The finite test matters when a bound is itself infinite, as infinity
// would otherwise pass.
bool inRange(double value, double min, double max) { return std::isfinite(value) && value >= min && value <= max; }

std::string rangeText(double min, double max) { return "from " + shortestText(min) + " to " + shortestText(max); }

std::optional<bool> parseSwitch(std::string_view text) {
    // Only these exact lower-case words parse; "True" or "1" gives nothing.
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::string_view switchText(bool on) { return on ? "true" : "false"; }

const Choice* findChoice(std::span<const Choice> choices, std::string_view value) {
    for (const Choice& choice : choices) {
        // The result points into the caller's span, so it lasts only as long as those choices do.
        if (choice.value == value) return &choice;
    }
    return nullptr;
}

std::string choiceValues(std::span<const Choice> choices) {
    std::string values;
    for (const Choice& choice : choices) values += (values.empty() ? "" : ", ") + std::string(choice.value);
    return values;
}

std::string choiceRefusal(std::string_view what, std::span<const Choice> choices, std::string_view value) {
    return "unknown " + std::string(what) + " '" + clippedText(value) + "' (" + choiceValues(choices) + ")";
}

std::optional<std::string> exportTextRefusal(const ExportOptionRow& row, std::string_view value) {
    // A row without choices accepts any text here.
    if (row.choices.empty() || findChoice(row.choices, value)) return std::nullopt;
    return choiceRefusal(row.choiceOf, row.choices, value);
}

}  // namespace corvane
