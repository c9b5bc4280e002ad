#pragma once

#include "colour.h"

#include <array>
#include <cstdint>

namespace corvane::examples {

// Per-brick character: where its edges sit inside its cell, its colour and how it
// was laid. Drawn once, so every pixel of a brick agrees.
struct BrickShape {
  double insetLeft, insetRight, insetTop, insetBottom;  // pixels beyond the nominal joint
  double cornerRadius;
  Rgb colour;
  double level;             // proud or sunk relative to its neighbours
  double tiltX, tiltY;      // the brick face is never quite flat to the wall
  double flash, flashSide;  // kiln flashing darkens one end
  std::uint64_t seed;
};

// Running bond: the courses divide the image height and each course holds a whole
// number of bricks, so the wall repeats exactly at the image edges.
class BrickLayout {
public:
  static constexpr int kCourses = 16;
  static constexpr int kBricksPerCourse = 5;

  BrickLayout(int size, std::uint64_t seed);

  struct Hit {
    double inside;  // signed distance into the brick in pixels; negative in mortar
    const BrickShape* brick;
    double along, across;  // position on the brick face, -1 .. 1
  };

  // The brick whose face is nearest to (x, y), in pixels.
  Hit nearest(double x, double y) const;

  double halfJoint() const { return halfJoint_; }

private:
  struct Course {
    double offset;
    std::array<BrickShape, kBricksPerCourse> bricks;
  };

  double courseHeight_;
  double pitch_;
  double halfJoint_;
  std::array<Course, kCourses> courses_;
};

}  // namespace corvane::examples
