#pragma once

#include <functional>

namespace corvane::examples {

// Runs rowJob(y) for every y in [0, rows) on all cores. Each row writes only its own
// pixels, so the result does not depend on how the rows were shared out.
void forEachRow(int rows, const std::function<void(int)>& rowJob);

}  // namespace corvane::examples
