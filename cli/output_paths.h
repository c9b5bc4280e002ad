#pragma once

// Where a run writes besides its maps (the report, the settings file, the
// output folder), checked against what it reads and what its sets write,
// before any file is read or written. A forgotten value takes the next word:
// with a glob, the first texture, which the report would then replace.

#include "cli/bake_options.h"
#include "cli/output_layout.h"

#include <vector>

namespace corvane::cli {

/// Every input's target, whatever the shard: the layout, and the names it
/// refuses, are the same in every shard of one batch. Raises UsageError as
/// planTargets and planFlatTargets do.
std::vector<InputTarget> allTargets(const BakeOptions& options);

/// Raises UsageError when --report, --save-settings or --out names an input
/// or an existing image ("--report a.png: that is an input; give the report
/// a file name"), or when the report or the settings file is a file a set
/// would write ("--report out/height-map.png: the bake writes that file").
void refuseOutputsOverInputs(const BakeOptions& options);

}  // namespace corvane::cli
