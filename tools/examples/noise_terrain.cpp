#include "noise_terrain.h"

#include "hash.h"
#include "hydraulic_erosion.h"
#include "maths.h"
#include "noise.h"
#include "row_parallel.h"

namespace corvane::examples {

Plane makeNoiseTerrain(int size, std::uint64_t seed) {
  const FbmShape warpShape{2, 2, 5, 0.5};
  const FbmShape ridgeShape{3, 3, 9, 0.5};
  const FbmShape hillShape{3, 3, 9, 0.5};
  const FbmShape grainShape{512, 512, 2, 0.5};

  Plane height(size);
  forEachRow(size, [&](int py) {
    for (int px = 0; px < size; ++px) {
      const double u = (px + 0.5) / size, v = (py + 0.5) / size;
      // Domain warp bends the ranges so they do not line up with the lattice.
      const double wu = u + 0.12 * fbmGradient(u, v, warpShape, subSeed(seed, 1));
      const double wv = v + 0.12 * fbmGradient(u, v, warpShape, subSeed(seed, 2));
      // Squaring the ridges widens the valleys and keeps the crests sharp.
      const double ridges = ridgedFbm(wu, wv, ridgeShape, subSeed(seed, 3));
      const double hills = 0.5 + 0.5 * fbmGradient(wu, wv, hillShape, subSeed(seed, 4));
      height.at(px, py) = 0.65 * ridges * ridges + 0.35 * hills;
    }
  });

  // The erosion rates suit slopes of about six height units across the map.
  stretchTo(height, 0.0, 6.0);
  ErosionSettings erosion;
  erosion.droplets = size * size * 2 / 7;
  erosion.brushRadius = 2;
  erosion.depositRate = 0.1;
  erode(height, erosion, subSeed(seed, 5));
  stretchTo(height, 0.0, 1.0);

  // A trace of ground roughness, about one grey level, so that flat valley floors
  // do not quantise into visible terraces.
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const double u = (px + 0.5) / size, v = (py + 0.5) / size;
      const double h = height.at(px, py) + 0.005 * fbmValue(u, v, grainShape, subSeed(seed, 6));
      height.at(px, py) = h;
    }
  }
  stretchTo(height, 0.0, 1.0);
  return height;
}

}  // namespace corvane::examples
