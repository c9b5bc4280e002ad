/*
 * Wears channels into a height field by running droplets across it one at a time. Each step reads
 * the slope, moves one pixel, then either drops sediment or digs with the brush, depending on the
 * climb and the load. Droplets change the plane in place and later ones run over the result, so
 * their order matters and they cannot simply run in parallel.
 */
#include "hydraulic_erosion.h"

#include "hash.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane::examples {
namespace {

struct BrushTap {
  int dx, dy;
  double weight;
};

// Builds a cone-shaped brush whose weights add up to 1, so spreading an amount over it removes
// exactly that amount. Radius 3 gives 25 taps, from the centre to the corners at distance 2.83.
// Radius 0 gives an empty brush, and then nothing is dug.
std::vector<BrushTap> makeBrush(int radius) {
  std::vector<BrushTap> taps;
  double total = 0.0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      if (distance < radius) {
        taps.push_back({dx, dy, radius - distance});
        total += radius - distance;
      }
    }
  }
  for (auto& t : taps) t.weight /= total;
  return taps;
}

struct Slope {
  double height, gx, gy;
};

// Blends the four surrounding cells for the height and differentiates the same blend for the
// slope, so the two agree within a cell.
Slope sample(const Plane& h, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double u = x - fx, v = y - fy;
  const double a = h.wrapped(ix, iy), b = h.wrapped(ix + 1, iy);
  const double c = h.wrapped(ix, iy + 1), d = h.wrapped(ix + 1, iy + 1);
  return {a * (1 - u) * (1 - v) + b * u * (1 - v) + c * (1 - u) * v + d * u * v,
          (b - a) * (1 - v) + (d - c) * v, (c - a) * (1 - u) + (d - b) * u};
}

// Using floor also brings negative values back: -0.25 at size 1024 becomes 1023.75.
double wrapCoordinate(double v, double size) { return v - std::floor(v / size) * size; }

}  // namespace

void erode(Plane& height, const ErosionSettings& s, std::uint64_t seed) {
  const double size = height.size();
  const std::vector<BrushTap> brush = makeBrush(s.brushRadius);
  Rng rng(seed);

  for (int drop = 0; drop < s.droplets; ++drop) {
    double x = rng.range(0.0, size), y = rng.range(0.0, size);
    double dirX = 0.0, dirY = 0.0, speed = 1.0, water = 1.0, sediment = 0.0;

    for (int step = 0; step < s.lifetime; ++step) {
      const int cellX = static_cast<int>(std::floor(x)), cellY = static_cast<int>(std::floor(y));
      const double u = x - cellX, v = y - cellY;
      const Slope here = sample(height, x, y);

      // The heading starts at zero, so the first step goes straight downhill. Normalising it below
      // makes each step one pixel long, however steep the slope.
      dirX = dirX * s.inertia - here.gx * (1.0 - s.inertia);
      dirY = dirY * s.inertia - here.gy * (1.0 - s.inertia);
      const double length = std::sqrt(dirX * dirX + dirY * dirY);
      if (length < 1e-12) break;  // a flat pit: the droplet has nowhere to go
      dirX /= length;
      dirY /= length;
      const double nextX = wrapCoordinate(x + dirX, size), nextY = wrapCoordinate(y + dirY, size);

      const double rise = sample(height, nextX, nextY).height - here.height;
      // A drop of 0.02 at speed 1, water 1 and capacity 4 can carry 0.08. The minimum keeps some
      // capacity on flat ground or at a standstill.
      const double carry = std::max(-rise * speed * water * s.capacity, s.minCapacity);

      if (sediment > carry || rise > 0.0) {
        // Uphill it fills the hollow behind it; otherwise it sheds what it cannot carry.
        const double amount = rise > 0.0 ? std::min(rise, sediment) : (sediment - carry) * s.depositRate;
        sediment -= amount;
        // The four shares add up to the whole amount and go around the position the droplet is
        // leaving, with u and v taken before the move.
        height.at(height.wrap(cellX), height.wrap(cellY)) += amount * (1 - u) * (1 - v);
        height.at(height.wrap(cellX + 1), height.wrap(cellY)) += amount * u * (1 - v);
        height.at(height.wrap(cellX), height.wrap(cellY + 1)) += amount * (1 - u) * v;
        height.at(height.wrap(cellX + 1), height.wrap(cellY + 1)) += amount * u * v;
      } else {
        // Digging stops at the height of the drop, so a step cannot turn its own slope into a pit.
        // With no load and a carry of 0.08, 0.024 is wanted but a drop of 0.02 limits it.
        const double amount = std::min((carry - sediment) * s.erodeRate, -rise);
        for (const BrushTap& t : brush) {
          double& cell = height.at(height.wrap(cellX + t.dx), height.wrap(cellY + t.dy));
          const double taken = amount * t.weight;
          cell -= taken;
          sediment += taken;
        }
      }

      // Falling speeds the droplet up and climbing slows it; the clamp keeps a steep climb from
      // taking the root of a negative number.
      speed = std::sqrt(std::max(0.0, speed * speed - rise * s.gravity));
      water *= 1.0 - s.evaporation;
      x = nextX;
      y = nextY;
    }
  }
}

}  // namespace corvane::examples
