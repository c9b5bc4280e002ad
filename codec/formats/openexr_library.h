#pragma once

namespace corvane {

/// Readies the OpenEXR library: once per process the sanity limits on what
/// a header may claim, and at each use its thread pool at the pipeline's
/// thread count (none for one thread). Raises ThreadStartError when the
/// pool's threads cannot start.
void prepareOpenExrLibrary();

}  // namespace corvane
