/*
 * Provides seamless value and gradient noise, and sums of octaves built on them. Each lookup finds
 * its lattice cell, wraps the corner indices at the period, hashes the corners with the seed and
 * blends them. No state is kept, so a call depends only on its arguments. The sums take u and v as
 * fractions of the image and tile because their periods are whole numbers.
 */
#include "noise.h"

#include "hash.h"
#include "maths.h"

#include <cmath>

namespace corvane::examples {
namespace {

struct Cell {
  int x0, x1, y0, y1;
  double fx, fy;
};

// Only the corner indices wrap; the fractions come from the unwrapped position. In the last cell
// the right-hand corner is therefore index 0, the same corner that starts the next repeat.
Cell locate(double x, double y, int periodX, int periodY) {
  const double flx = std::floor(x);
  const double fly = std::floor(y);
  const auto ix = static_cast<long long>(flx);
  const auto iy = static_cast<long long>(fly);
  return {wrapIndex(ix, periodX), wrapIndex(ix + 1, periodX), wrapIndex(iy, periodY),
          wrapIndex(iy + 1, periodY), x - flx, y - fly};
}

// Sixteen unit gradients at 11.25° + k · 22.5°. None lies on an axis: two axis-aligned
// gradients on neighbouring corners would make the noise zero along the whole lattice
// edge between them, which shows as straight creases in ridged noise.
constexpr double kC1 = 0.98078528040323043, kS1 = 0.19509032201612825;
constexpr double kC2 = 0.83146961230254524, kS2 = 0.55557023301960218;
constexpr double kGradients[16][2] = {
    {kC1, kS1},   {kC2, kS2},   {kS2, kC2},   {kS1, kC1},   {-kS1, kC1},  {-kS2, kC2},
    {-kC2, kS2},  {-kC1, kS1},  {-kC1, -kS1}, {-kC2, -kS2}, {-kS2, -kC2}, {-kS1, -kC1},
    {kS1, -kC1},  {kS2, -kC2},  {kC2, -kS2},  {kC1, -kS1}};

double cornerDot(std::uint64_t seed, int ix, int iy, double dx, double dy) {
  // The top four bits give 0 .. 15, one for each gradient; a table of another length needs another
  // shift.
  const auto& g = kGradients[hashOf(seed, ix, iy) >> 60];
  return g[0] * dx + g[1] * dy;
}

// Separate seeds keep the octaves from repeating the same corner values at different scales.
constexpr std::uint64_t octaveSeed(std::uint64_t seed, int octave) {
  return subSeed(seed, 0x51ED270B27E5ull + static_cast<std::uint64_t>(octave));
}

}  // namespace

// Blends random corner values, so the result stays within -1 .. 1 and, unlike gradient noise, is
// usually not zero at the lattice points.
double valueNoise(double x, double y, int periodX, int periodY, std::uint64_t seed) {
  const Cell c = locate(x, y, periodX, periodY);
  const double sx = fade(c.fx);
  const double sy = fade(c.fy);
  const double top = lerp(hashSigned(seed, c.x0, c.y0), hashSigned(seed, c.x1, c.y0), sx);
  const double bottom = lerp(hashSigned(seed, c.x0, c.y1), hashSigned(seed, c.x1, c.y1), sx);
  return lerp(top, bottom, sy);
}

double gradientNoise(double x, double y, int periodX, int periodY, std::uint64_t seed) {
  const Cell c = locate(x, y, periodX, periodY);
  const double sx = fade(c.fx);
  const double sy = fade(c.fy);
  // Each corner's gradient is applied to the offset from that corner, hence the - 1.0 on the far
  // sides. At a lattice point the offset is zero, and so is the noise.
  const double top = lerp(cornerDot(seed, c.x0, c.y0, c.fx, c.fy),
                          cornerDot(seed, c.x1, c.y0, c.fx - 1.0, c.fy), sx);
  const double bottom = lerp(cornerDot(seed, c.x0, c.y1, c.fx, c.fy - 1.0),
                             cornerDot(seed, c.x1, c.y1, c.fx - 1.0, c.fy - 1.0), sx);
  // Unit gradients reach about ±0.7; stretch to use the full range.
  return 1.41421356237309504880 * lerp(top, bottom, sy);
}

// Dividing by the summed amplitudes keeps the range of a single octave: with gain 0.5, three
// octaves are divided by 1.75. The shape needs at least one octave, or this is 0 / 0.
double fbmValue(double u, double v, const FbmShape& shape, std::uint64_t seed) {
  double sum = 0.0, amplitude = 1.0, norm = 0.0;
  int px = shape.periodX, py = shape.periodY;
  for (int o = 0; o < shape.octaves; ++o) {
    sum += amplitude * valueNoise(u * px, v * py, px, py, octaveSeed(seed, o));
    norm += amplitude;
    amplitude *= shape.gain;
    // Doubling keeps the periods whole, so finer octaves tile too.
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

double fbmGradient(double u, double v, const FbmShape& shape, std::uint64_t seed) {
  double sum = 0.0, amplitude = 1.0, norm = 0.0;
  int px = shape.periodX, py = shape.periodY;
  for (int o = 0; o < shape.octaves; ++o) {
    sum += amplitude * gradientNoise(u * px, v * py, px, py, octaveSeed(seed, o));
    norm += amplitude;
    amplitude *= shape.gain;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

// Folds the noise at zero so that its zero crossings become crests, giving results from 0 to 1
// rather than -1 to 1.
double ridgedFbm(double u, double v, const FbmShape& shape, std::uint64_t seed) {
  double sum = 0.0, amplitude = 1.0, norm = 0.0, weight = 1.0;
  int px = shape.periodX, py = shape.periodY;
  for (int o = 0; o < shape.octaves; ++o) {
    double n = 1.0 - std::abs(gradientNoise(u * px, v * py, px, py, octaveSeed(seed, o)));
    n = n * n * weight;
    // The next octave is scaled by how high this one is, which gathers fine detail on the crests.
    // Noise of 0.1 gives 0.81 and full weight; noise of 0.8 gives 0.04 and a weight of only 0.08.
    weight = clamp01(2.0 * n);
    sum += amplitude * n;
    norm += amplitude;
    amplitude *= shape.gain;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

}  // namespace corvane::examples
