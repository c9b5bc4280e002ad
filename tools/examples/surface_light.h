#pragma once

#include "plane.h"

namespace corvane::examples {

// How a photograph of the surface was lit: soft light from the upper left,
// with crevices darkened by the light they cannot see.
struct LightSetup {
  double reliefPixels = 10.0;      // height difference of 1.0 in pixels of depth
  double diffuseStrength = 0.3;    // share of the brightness that follows the slope
  double occlusionRadius = 6.0;    // in pixels
  double occlusionStrength = 1.0;  // darkening per unit of cavity depth
};

// Multiplies the base colour by the shading that its relief would cast.
ColourPlane lightSurface(const ColourPlane& albedo, const Plane& height, const LightSetup& light);

}  // namespace corvane::examples
