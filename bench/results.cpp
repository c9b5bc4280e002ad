/*
 * Keeps the runs under their names in order of arrival and answers a name's median run on request.
 */
#include "bench/results.h"

#include <algorithm>

namespace corvane::bench {

void Results::add(const std::string& name, Measurement measurement) { runs_[name].push_back(std::move(measurement)); }

std::optional<Measurement> Results::find(const std::string& name) const {
    const auto found = runs_.find(name);
    if (found == runs_.end() || found->second.empty()) return std::nullopt;
    std::vector<Measurement> sorted = found->second;
    std::sort(sorted.begin(), sorted.end(),
              [](const Measurement& a, const Measurement& b) { return a.milliseconds < b.milliseconds; });
    // The lower middle: of four runs index 1, the second fastest, with that same run's counters.
    return sorted[(sorted.size() - 1) / 2];
}

}  // namespace corvane::bench
