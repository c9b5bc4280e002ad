#pragma once

namespace corvane {

/// Readies the OpenEXR library once per process: the sanity limits on what
/// a header may claim, and its thread pool at the pipeline's thread count.
void prepareOpenExrLibrary();

}  // namespace corvane
