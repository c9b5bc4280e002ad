/*
 * Draws a repeating brick wall from a seed, then finds the brick nearest to a point. The
 * constructor fills the table from one Rng, course by course, and nearest() only reads it, so
 * repeated queries agree. The order of the draws is part of the result: adding, removing or moving
 * one changes the bricks drawn after it.
 */
#include "brick_layout.h"

#include "hash.h"
#include "maths.h"

#include <cmath>

namespace corvane::examples {
namespace {

// Fired clay in its usual range, with weights for how often each turns up.
struct PaletteEntry {
  Rgb colour;
  double weight;
};
constexpr PaletteEntry kPalette[] = {
    {{0.60, 0.29, 0.21}, 0.30},  // common red
    {{0.67, 0.37, 0.25}, 0.22},  // orange red
    {{0.48, 0.23, 0.18}, 0.20},  // dark red
    {{0.39, 0.21, 0.19}, 0.10},  // over-fired, purple brown
    {{0.70, 0.45, 0.33}, 0.18},  // under-fired, pale
};

Rgb pickColour(Rng& rng) {
  double pick = rng.unit();
  int index = 0;
  // The weights add up to 1. A pick of 0.60 leaves 0.30 after the first entry and 0.08 after the
  // second, and 0.08 < 0.20 stops at the third. The last entry is not tested, so it takes whatever
  // remains, rounding included.
  for (; index < 4; ++index) {
    if (pick < kPalette[index].weight) break;
    pick -= kPalette[index].weight;
  }
  const Rgb base = mix(kPalette[index].colour, kPalette[(index + 1) % 5].colour, 0.3 * rng.unit());
  return base * rng.range(0.88, 1.08);
}

BrickShape makeBrick(Rng& rng, double scale) {
  BrickShape b;
  b.insetLeft = rng.range(0.0, 1.8) * scale;
  b.insetRight = rng.range(0.0, 1.8) * scale;
  b.insetTop = rng.range(0.0, 1.2) * scale;
  b.insetBottom = rng.range(0.0, 1.2) * scale;
  b.cornerRadius = rng.range(1.5, 4.5) * scale;
  b.colour = pickColour(rng);
  b.level = rng.range(-0.03, 0.03);
  b.tiltX = rng.range(-0.02, 0.02);
  b.tiltY = rng.range(-0.02, 0.02);
  // A flashed brick uses one draw more than a plain one.
  b.flash = rng.unit() < 0.3 ? rng.range(0.2, 0.6) : 0.0;
  b.flashSide = rng.unit() < 0.5 ? -1.0 : 1.0;
  b.seed = rng.next();
  return b;
}

}  // namespace

BrickLayout::BrickLayout(int size, std::uint64_t seed)
    : courseHeight_(static_cast<double>(size) / kCourses),
      pitch_(static_cast<double>(size) / kBricksPerCourse),
      halfJoint_(5.0 * size / 1024.0) {
  Rng rng(seed);
  const double scale = size / 1024.0;
  for (int r = 0; r < kCourses; ++r) {
    Course& course = courses_[r];
    // Perpends wander a little from the ideal half-brick overlap, as laid by hand.
    course.offset = (r % 2 == 0 ? 0.0 : 0.5 * pitch_) + rng.range(-0.03, 0.03) * pitch_;
    for (auto& brick : course.bricks) brick = makeBrick(rng, scale);
  }
}

BrickLayout::Hit BrickLayout::nearest(double x, double y) const {
  // The start value loses to the first candidate, so brick is set on return. It points into this
  // layout, which must outlive the Hit.
  Hit best{-1e300, nullptr, 0.0, 0.0};
  const auto row = static_cast<long long>(std::floor(y / courseHeight_));
  for (long long r = row - 1; r <= row + 1; ++r) {
    const Course& course = courses_[wrapIndex(r, kCourses)];
    const double xr = x - course.offset;
    // Positions use the unwrapped r and c, and only the table lookup wraps. At size 1024, y = 1020
    // also tests r = 16: course 0, placed at 1024, just past the bottom edge.
    const double rowTop = r * courseHeight_;
    const auto column = static_cast<long long>(std::floor(xr / pitch_));
    for (long long c = column - 1; c <= column + 1; ++c) {
      const BrickShape& b = course.bricks[wrapIndex(c, kBricksPerCourse)];
      const double left = c * pitch_ + halfJoint_ + b.insetLeft;
      const double right = (c + 1) * pitch_ - halfJoint_ - b.insetRight;
      const double top = rowTop + halfJoint_ + b.insetTop;
      const double bottom = rowTop + courseHeight_ - halfJoint_ - b.insetBottom;
      const double cx = 0.5 * (left + right), cy = 0.5 * (top + bottom);
      const double hx = 0.5 * (right - left), hy = 0.5 * (bottom - top);

      // Signed distance to a rounded rectangle.
      const double qx = std::abs(xr - cx) - hx + b.cornerRadius;
      const double qy = std::abs(y - cy) - hy + b.cornerRadius;
      const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
      const double outside = std::sqrt(ox * ox + oy * oy);
      // The sign is flipped so that inside is positive. With half extents 97.4 by 27 and radius 3,
      // the centre has qy = -24 and gives 27, the distance to the nearest long side.
      const double inside = -(outside + std::min(std::max(qx, qy), 0.0) - b.cornerRadius);
      if (inside > best.inside) best = {inside, &b, (xr - cx) / hx, (y - cy) / hy};
    }
  }
  return best;
}

}  // namespace corvane::examples
