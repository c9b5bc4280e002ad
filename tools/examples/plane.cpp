/*
 * Blurs square wrapping grids and rescales their values. A blur alternates horizontal and vertical
 * box passes, each reading one grid and writing a new one, so rows can be computed in parallel
 * without seeing half-finished neighbours.
 */
#include "plane.h"

#include "row_parallel.h"

#include <algorithm>

namespace corvane::examples {
namespace {

// Summing each window from scratch keeps the order of additions fixed per pixel.
Plane boxPass(const Plane& source, int radius, bool horizontal) {
  const int n = source.size();
  Plane out(n);
  // Radius 1 averages three cells at a weight of 1/3 each; radius 0 just copies.
  const double scale = 1.0 / (2 * radius + 1);
  forEachRow(n, [&](int y) {
    for (int x = 0; x < n; ++x) {
      double sum = 0.0;
      for (int k = -radius; k <= radius; ++k) {
        sum += horizontal ? source.wrapped(x + k, y) : source.wrapped(x, y + k);
      }
      out.at(x, y) = sum * scale;
    }
  });
  return out;
}

}  // namespace

Plane blurred(const Plane& source, int radius, int passes) {
  Plane out = source;
  for (int p = 0; p < passes; ++p) {
    out = boxPass(boxPass(out, radius, true), radius, false);
  }
  return out;
}

void stretchTo(Plane& plane, double lo, double hi) {
  const int n = plane.size();
  // Starting from a real cell needs a size of at least 1.
  double minimum = plane.at(0, 0), maximum = plane.at(0, 0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      minimum = std::min(minimum, plane.at(x, y));
      maximum = std::max(maximum, plane.at(x, y));
    }
  }
  // A flat plane has no range to divide by, so scale 0 sets every cell to lo. Stretching 2..6 to
  // 0..1 gives scale 0.25, and 3 becomes 0.25.
  const double scale = maximum > minimum ? (hi - lo) / (maximum - minimum) : 0.0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      plane.at(x, y) = lo + (plane.at(x, y) - minimum) * scale;
    }
  }
}

}  // namespace corvane::examples
