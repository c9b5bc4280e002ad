#pragma once

#include "plane.h"

namespace corvane::examples {

// A colour texture together with the height field it was shaded from, so the
// two always describe the same geometry.
struct TextureMaps {
  ColourPlane colour;
  Plane height;  // [0, 1]
};

}  // namespace corvane::examples
