#pragma once

#include "pipeline/map_pipeline.h"
#include "pipeline/source_kind.h"

#include <memory>

namespace corvane {

/// The surface of `source` read as a normal map of `kind` (normalGl or
/// normalDx): its vectors are decoded from its widest samples, and each
/// height integrated (Frankot–Chellappa with wrapping edges, the cosine
/// Poisson solve with free ones) the first time a bake asks for it. Cheap to
/// make: nothing is computed before that.
std::shared_ptr<const NormalSurface> makeNormalSurface(const SourcePixels& source, SourceKind kind);

/// `surface` reduced by a whole `factor`, for previews of a large source:
/// its vectors and heights are the means of the factor × factor boxes they
/// cover (a last part-box at the right or bottom edge, as reduceByBox), the
/// vectors renormalised. Each is made from the full surface when first asked.
std::shared_ptr<const NormalSurface> reducedSurface(std::shared_ptr<const NormalSurface> surface, int factor);

/// `source` as a bake of `kind` reads it: with its surface for a normal-map
/// kind, without one for an image.
SourcePixels readAs(SourcePixels source, SourceKind kind);

}  // namespace corvane
