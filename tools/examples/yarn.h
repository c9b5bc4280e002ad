#pragma once

#include "colour.h"

#include <cstdint>

namespace corvane::examples {

// One family of parallel threads: the warp runs down the image, the weft across it.
// Coordinates are given along and across the thread direction, in pixels.
class YarnFamily {
public:
  struct Style {
    Rgb dark, light;  // range of the dyed colour between threads
    Rgb fibre;        // colour of the fibres that catch the light
    double fibreShare;
    double twistSlope;  // slant of fibres against the thread axis, sign is the twist
    double width;       // nominal thread width as a share of the spacing; above 1 they crowd
    double lift;        // how far the thread rises to pass over a crossing thread
  };

  YarnFamily(int size, int threads, bool isWarp, const Style& style, std::uint64_t seed);

  struct Surface {
    double top;  // height of the thread's upper surface
    Rgb colour;
  };

  // The thread's surface at this point, or false where the thread does not reach.
  bool sample(long long thread, double along, double across, Surface& out) const;

  double pitch() const { return pitch_; }

private:
  int size_;
  int threads_;
  bool isWarp_;
  double pitch_;
  Style style_;
  std::uint64_t seed_;
};

}  // namespace corvane::examples
