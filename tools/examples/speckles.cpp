/*
 * Places at most one round spot in each cell of a wrapping grid, drawn from a hash of that cell,
 * and returns the strongest one at the point.
 */
#include "speckles.h"

#include "hash.h"
#include "maths.h"

#include <cmath>

namespace corvane::examples {

double speckles(double u, double v, const SpeckleShape& shape, std::uint64_t seed) {
  const double x = u * shape.period, y = v * shape.period;
  const auto cx = static_cast<long long>(std::floor(x));
  const auto cy = static_cast<long long>(std::floor(y));
  double coverage = 0.0;
  // The search reaches one cell past the point's own, so a radius above 1 could be cut off.
  for (long long j = cy - 1; j <= cy + 1; ++j) {
    for (long long i = cx - 1; i <= cx + 1; ++i) {
      // Wrapped indices make opposite edges share spots; the centre keeps the unwrapped i and j,
      // so distances stay right across the seam.
      const std::uint64_t h = hashOf(seed, wrapIndex(i, shape.period), wrapIndex(j, shape.period));
      if (hashUnit(h, 0) >= shape.density) continue;
      const double sx = i + hashUnit(h, 1), sy = j + hashUnit(h, 2);
      const double radius = lerp(shape.minRadius, shape.maxRadius, hashUnit(h, 3));
      const double dx = x - sx, dy = y - sy;
      const double distance = std::sqrt(dx * dx + dy * dy);
      const double spot = smoothstep(radius, 0.45 * radius, distance) * lerp(0.45, 1.0, hashUnit(h, 4));
      coverage = std::max(coverage, spot);
    }
  }
  return coverage;
}

}  // namespace corvane::examples
