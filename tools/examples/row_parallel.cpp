/*
 * Hands out rows through one atomic counter, so a thread that meets cheap rows simply takes more.
 */
#include "row_parallel.h"

#include <atomic>
#include <thread>
#include <vector>

namespace corvane::examples {

void forEachRow(int rows, const std::function<void(int)>& rowJob) {
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int y = next++; y < rows; y = next++) rowJob(y);
  };
  const unsigned cores = std::thread::hardware_concurrency();
  std::vector<std::thread> helpers;
  // The caller is the first worker; a core count of 0 (unknown) leaves it all the rows.
  for (unsigned i = 1; i < cores; ++i) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();
}

}  // namespace corvane::examples
