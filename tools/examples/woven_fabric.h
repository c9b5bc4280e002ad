#pragma once

#include "texture_maps.h"

#include <cstdint>

namespace corvane::examples {

// Indigo denim: a 3/1 twill of dyed warp over pale weft, seen close up.
TextureMaps makeWovenFabric(int size, std::uint64_t seed);

}  // namespace corvane::examples
