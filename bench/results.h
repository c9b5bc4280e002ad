#pragma once

// Benchmark results by name, gathered while the runs come in.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::bench {

struct Measurement {
    double milliseconds = 0;  ///< wall-clock time per iteration
    std::map<std::string, double> counters;
};

class Results {
public:
    void add(const std::string& name, Measurement measurement);
    /// The run of median time among the repetitions of `name`, if it ran.
    std::optional<Measurement> find(const std::string& name) const;

private:
    std::map<std::string, std::vector<Measurement>> runs_;
};

}  // namespace corvane::bench
