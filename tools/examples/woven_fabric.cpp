#include "woven_fabric.h"

#include "hash.h"
#include "maths.h"
#include "noise.h"
#include "row_parallel.h"
#include "surface_light.h"
#include "twill_weave.h"
#include "yarn.h"

#include <cmath>

namespace corvane::examples {
namespace {

// Threads across the image: a whole number of twill repeats.
constexpr int kThreads = 64;
static_assert(kThreads % TwillWeave::kRepeat == 0);

constexpr double kFloor = -0.45;           // seen through gaps between threads
constexpr Rgb kGapColour{0.07, 0.08, 0.12};
constexpr double kLowest = 0.10;   // height-map black: the flank of a thread tucked under its crossing
constexpr double kHighest = 0.78;  // height-map white: the crest of a tight float

struct Sample {
  double top;
  Rgb colour;
};

Sample sampleWeave(const YarnFamily& warp, const YarnFamily& weft, double x, double y) {
  Sample best{kFloor, kGapColour};
  YarnFamily::Surface s;
  const double pitch = warp.pitch();
  const auto column = static_cast<long long>(std::floor(x / pitch));
  const auto row = static_cast<long long>(std::floor(y / pitch));
  // Neighbours too: a wandering thread can stray over the nominal boundary.
  for (long long t = column - 1; t <= column + 1; ++t) {
    if (warp.sample(t, y, x, s) && s.top > best.top) best = {s.top, s.colour};
  }
  for (long long t = row - 1; t <= row + 1; ++t) {
    if (weft.sample(t, x, y, s) && s.top > best.top) best = {s.top, s.colour};
  }
  return best;
}

}  // namespace

TextureMaps makeWovenFabric(int size, std::uint64_t seed) {
  // Indigo warp, crowded so that it covers most of the face; undyed weft, a little greyed
  // by the indigo rubbing off on it.
  const YarnFamily::Style indigo{{0.09, 0.13, 0.24}, {0.21, 0.29, 0.44}, {0.50, 0.57, 0.68}, 0.45, 0.5, 1.06, 0.22};
  const YarnFamily::Style ecru{{0.50, 0.52, 0.55}, {0.66, 0.66, 0.65}, {0.78, 0.78, 0.77}, 0.25, -0.5, 0.94, 0.10};
  const YarnFamily warp(size, kThreads, true, indigo, subSeed(seed, 1));
  const YarnFamily weft(size, kThreads, false, ecru, subSeed(seed, 2));

  TextureMaps maps{ColourPlane(size), Plane(size)};
  // 2 × 2 samples per pixel smooth the hard edges where one thread disappears under another.
  constexpr double kOffsets[2] = {0.25, 0.75};
  // Cloth never lies quite straight: the whole weave is bent a little.
  const FbmShape bend{4, 4, 3, 0.5};
  const std::uint64_t bendX = subSeed(seed, 5), bendY = subSeed(seed, 6);
  const double distortion = 0.18 * warp.pitch();
  forEachRow(size, [&](int iy) {
    for (int ix = 0; ix < size; ++ix) {
      double top = 0.0;
      Rgb colour;
      for (double oy : kOffsets) {
        for (double ox : kOffsets) {
          const double sx = ix + ox, sy = iy + oy;
          const Sample s = sampleWeave(warp, weft, sx + distortion * fbmGradient(sx / size, sy / size, bend, bendX),
                                       sy + distortion * fbmGradient(sx / size, sy / size, bend, bendY));
          top += 0.25 * s.top;
          colour = colour + s.colour * 0.25;
        }
      }
      const double u = (ix + 0.5) / size, v = (iy + 0.5) / size;
      // Wear fades the cloth in broad patches; loose fuzz lies over everything.
      const double wear = smoothstep(-0.1, 0.5, fbmValue(u, v, {3, 3, 4, 0.5}, subSeed(seed, 3)));
      colour = mix(colour, colour * Rgb{1.25, 1.2, 1.1} + Rgb{0.03, 0.035, 0.04}, 0.35 * wear);
      const double fuzz = valueNoise(u * 512, v * 512, 512, 512, subSeed(seed, 4));
      colour = mix(colour, Rgb{0.75, 0.78, 0.85}, 0.06 * smoothstep(0.3, 0.9, fuzz));

      maps.height.at(ix, iy) = top;
      maps.colour.at(ix, iy) = colour;
    }
  });

  LightSetup light;
  light.reliefPixels = 0.35 * warp.pitch();
  light.diffuseStrength = 0.3;
  light.occlusionRadius = 0.2 * warp.pitch();
  light.occlusionStrength = 2.0;
  maps.colour = lightSurface(maps.colour, maps.height, light);
  // Fixed scale rather than the extremes, so a few deep gaps do not flatten the threads.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) maps.height.at(x, y) = clamp01((maps.height.at(x, y) - kLowest) / (kHighest - kLowest));
  return maps;
}

}  // namespace corvane::examples
