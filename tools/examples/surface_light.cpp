/*
 * Shades a colour grid from its height grid: local slope gives a diffuse factor, depth below two
 * blurred copies of the height gives an occlusion factor, and their product scales the colour. The
 * loops follow the height's size, so both grids must match.
 */
#include "surface_light.h"

#include "maths.h"
#include "row_parallel.h"

#include <cmath>

namespace corvane::examples {

ColourPlane lightSurface(const ColourPlane& albedo, const Plane& height, const LightSetup& light) {
  const int n = height.size();
  // Light direction (x right, y down, z towards the viewer), normalised by hand: (-1, -1, 2.2).
  const double lz = 2.2;
  const double length = std::sqrt(1.0 + 1.0 + lz * lz);
  const double lx = -1.0 / length, ly = -1.0 / length, lzn = lz / length;

  // Two radii: a tight one for cracks and joints, a wide one for broad hollows.
  const int r1 = static_cast<int>(light.occlusionRadius / 3.0 + 0.5);
  // A radius of 0 would return the height itself and cancel the near term. An occlusionRadius of 6
  // gives radii 2 and 6.
  const Plane nearMean = blurred(height, r1 < 1 ? 1 : r1);
  const Plane farMean = blurred(height, static_cast<int>(light.occlusionRadius + 0.5));

  ColourPlane out(n);
  forEachRow(n, [&](int y) {
    for (int x = 0; x < n; ++x) {
      const double dx = 0.5 * (height.wrapped(x + 1, y) - height.wrapped(x - 1, y)) * light.reliefPixels;
      const double dy = 0.5 * (height.wrapped(x, y + 1) - height.wrapped(x, y - 1)) * light.reliefPixels;
      const double normalLength = std::sqrt(dx * dx + dy * dy + 1.0);
      const double facing = (-dx * lx - dy * ly + lzn) / normalLength;
      // Level ground has facing equal to lzn, so dividing by it gives exactly 1 and leaves the
      // colour unchanged.
      const double diffuse = (1.0 - light.diffuseStrength) + light.diffuseStrength * (facing / lzn);

      const double h = height.at(x, y);
      // Only points below their surroundings count; crests are not brightened.
      const double cavity = 0.6 * std::max(0.0, nearMean.at(x, y) - h) + 0.4 * std::max(0.0, farMean.at(x, y) - h);
      const double occlusion = 1.0 / (1.0 + light.occlusionStrength * cavity);

      out.at(x, y) = albedo.at(x, y) * (std::max(0.0, diffuse) * occlusion);
    }
  });
  return out;
}

}  // namespace corvane::examples
