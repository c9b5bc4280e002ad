#pragma once

// The kinds of value the map settings and the export options hold, each
// checked and written as text by one converter that the command line, the
// settings files, the remembered settings and the dialogs share: a number
// with its accepted range, a switch, a choice among named values, a text.
// Numbers are read from text by the command line alone (cli/c_number.h);
// the other front ends receive them typed.

#include "pipeline/export_options.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// ---- number ---------------------------------------------------------------

/// The shortest text that reads back as the same double (pipeline/number_text.h).
std::string numberText(double value);
/// Whether `value` is finite and in [min, max].
bool inRange(double value, double min, double max);
/// "from 0 to 1": the range as refusals name it.
std::string rangeText(double min, double max);

// ---- switch ---------------------------------------------------------------

/// "true" or "false" as on or off; nothing for any other text.
std::optional<bool> parseSwitch(std::string_view text);
std::string_view switchText(bool on);

// ---- choice ---------------------------------------------------------------

/// The choice whose value is `value`, or null.
const Choice* findChoice(std::span<const Choice> choices, std::string_view value);
/// The values joined: "png, tga, tiff, exr".
std::string choiceValues(std::span<const Choice> choices);
/// "unknown file format 'bmp' (png, tga, tiff, exr)": why `value` is none of
/// the choices of `what`.
std::string choiceRefusal(std::string_view what, std::span<const Choice> choices, std::string_view value);

// ---- export options by row ------------------------------------------------

/// Why `value` cannot be the text of `row` (a choice row's unknown value),
/// or nothing; any text serves a text row without choices.
std::optional<std::string> exportTextRefusal(const ExportOptionRow& row, std::string_view value);

}  // namespace corvane
