#pragma once

#include <cstdint>

namespace corvane::examples {

struct SpeckleShape {
  int period;        // grid cells across the image, one candidate spot per cell
  double density;    // share of cells that hold a spot
  double minRadius;  // in cells
  double maxRadius;
};

// Coverage in [0, 1] of round spots of varied size and strength (grit, inclusions, pits).
// Lattice noise thresholded into spots comes out square; these stay round.
double speckles(double u, double v, const SpeckleShape& shape, std::uint64_t seed);

}  // namespace corvane::examples
