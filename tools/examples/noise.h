#pragma once

#include <cstdint>

// Lattice noise that repeats exactly: a layer with period P has P cells across the
// image, so every layer, and every sum of layers, tiles with the image.
namespace corvane::examples {

// x, y in lattice cells; result in [-1, 1].
double valueNoise(double x, double y, int periodX, int periodY, std::uint64_t seed);

// x, y in lattice cells; result roughly in [-1, 1], zero at every lattice point.
double gradientNoise(double x, double y, int periodX, int periodY, std::uint64_t seed);

struct FbmShape {
  int periodX = 4;  // cells across the image in the coarsest octave
  int periodY = 4;
  int octaves = 5;
  double gain = 0.5;
};

// u, v in image units [0, 1); the periods double with each octave.
double fbmValue(double u, double v, const FbmShape& shape, std::uint64_t seed);
double fbmGradient(double u, double v, const FbmShape& shape, std::uint64_t seed);

// Ridged multifractal in [0, 1]: sharp crests where the gradient noise crosses zero,
// with fine detail concentrated on the crests as on real mountain ridges.
double ridgedFbm(double u, double v, const FbmShape& shape, std::uint64_t seed);

}  // namespace corvane::examples
