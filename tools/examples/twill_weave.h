#pragma once

#include "maths.h"

namespace corvane::examples {

// 3/1 twill: each warp thread floats over three weft threads and under one, the
// pattern stepping by one thread per row, which draws the diagonal twill line.
struct TwillWeave {
  static constexpr int kRepeat = 4;

  static bool warpOver(long long warp, long long weft) {
    return wrapIndex(warp + weft, kRepeat) != 0;
  }
};

}  // namespace corvane::examples
