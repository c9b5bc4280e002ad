#pragma once

#include "colour.h"

#include <cstddef>
#include <vector>

namespace corvane::examples {

// A square grid of values that wraps at its edges, as the textures it holds do.
template <typename T>
class Grid {
public:
  explicit Grid(int size, T fill = T{}) : size_(size), cells_(static_cast<std::size_t>(size) * size, fill) {}

  int size() const { return size_; }
  T& at(int x, int y) { return cells_[static_cast<std::size_t>(y) * size_ + x]; }
  const T& at(int x, int y) const { return cells_[static_cast<std::size_t>(y) * size_ + x]; }
  const T& wrapped(int x, int y) const { return at(wrap(x), wrap(y)); }
  int wrap(int i) const { return ((i % size_) + size_) % size_; }

private:
  int size_;
  std::vector<T> cells_;
};

using Plane = Grid<double>;
using ColourPlane = Grid<Rgb>;

// Separable box blur with wrap-around; three passes approximate a Gaussian.
Plane blurred(const Plane& source, int radius, int passes = 3);

// Rescales the values linearly so that they span [lo, hi].
void stretchTo(Plane& plane, double lo, double hi);

}  // namespace corvane::examples
