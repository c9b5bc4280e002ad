#pragma once

// Values beyond the window's sliders. A setting outside the range the panel
// offers is baked as given, wherever it came from (--set, a settings file):
// a large source can need it (an occlusion search of 128 px at 8K). The run
// says so, once per field and value, so a typo does not pass unseen.

#include "cli/bake_options.h"

#include <string>
#include <vector>

namespace corvane::cli {

/// One line per number field and value, other than the kind's default, that a
/// baked kind holds outside the panel's range: "blurRadius 99 is outside the panel's range (0 to 20); baked
/// as given", the kinds named when not every baked kind holds it.
std::vector<std::string> outsidePanelRangeLines(const BakeOptions& options);

}  // namespace corvane::cli
