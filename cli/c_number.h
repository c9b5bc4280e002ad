#pragma once

#include <optional>
#include <string_view>

namespace corvane::cli {

/// A number in C syntax ("3", "-0.5", "1e-3", "0x1p3"), the whole text and
/// finite, read the same whatever the user's locale; nothing otherwise
/// ("3x", "nan", "inf", "", " 3").
std::optional<double> parseCNumber(std::string_view text);

}  // namespace corvane::cli
