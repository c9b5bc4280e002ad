#pragma once

#include "cli/bake_options.h"

#include <ostream>

namespace corvane::cli {

/// Bakes (or, with histogramOnly, measures) every input in turn. Progress
/// lines and errors go to `err`, histograms to `out`. An input that fails is
/// reported on one line naming it and gets no files; the others still run.
/// Returns 0 when every input succeeded, 1 otherwise. Raises UsageError,
/// before touching any file, when two inputs would share a subfolder.
int runBatch(const BakeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace corvane::cli
