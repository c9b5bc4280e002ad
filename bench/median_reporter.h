#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::bench {

/// Prints Google Benchmark's own lines as they come and keeps each case's
/// median time (its only time when it ran once), for a summary of ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
            ms_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    /// Milliseconds per case name (the unit each case reports in).
    const std::map<std::string, double>& ms() const { return ms_; }

private:
    std::map<std::string, double> ms_;
};

}  // namespace corvane::bench
