#pragma once

#include <string>
#include <string_view>

namespace corvane {

/// A value's text as a one-line message quotes it: at most `most`
/// characters (UTF-8 code points), then "…" when it was longer. A settings
/// file or command line may hold a name of megabytes; its message stays a line.
std::string clippedText(std::string_view text, std::size_t most = 40);

}  // namespace corvane
