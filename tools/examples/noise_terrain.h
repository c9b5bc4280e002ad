#pragma once

#include "plane.h"

#include <cstdint>

namespace corvane::examples {

// A natural-looking height field: warped fractal hills, ridged mountains and
// water-carved gullies. Values in [0, 1], seamless across the edges.
Plane makeNoiseTerrain(int size, std::uint64_t seed);

}  // namespace corvane::examples
