#pragma once

#include "texture_maps.h"

#include <cstdint>

namespace corvane::examples {

// An old brick wall in running bond, photographed square on.
TextureMaps makeBrickWall(int size, std::uint64_t seed);

}  // namespace corvane::examples
