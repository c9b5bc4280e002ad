/*
 * Takes in benchmark runs as they finish, writes a progress line for each repetition to stderr and
 * stores the good ones in results_. Finalize then prints the summary to stdout, which keeps the
 * report apart from the progress.
 */
#include "bench/summary_reporter.h"

#include "bench/summary_report.h"

#include <cstdio>
#include <iostream>

namespace corvane::bench {

// Returning false here would make the library skip the benchmarks.
bool SummaryReporter::ReportContext(const Context&) { return true; }

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates are recomputed from the repetitions themselves.
        if (run.run_type != Run::RT_Iteration) continue;
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            // A failed run is counted but not stored, so it cannot shift the median.
            ++failures_;
            std::fprintf(stderr, "  %-40s FAILED: %s\n", name.c_str(), run.error_message.c_str());
            continue;
        }
        // Every case reports in milliseconds (see registerBakeBenchmarks).
        Measurement m{run.GetAdjustedRealTime(), {}};
        for (const auto& [key, counter] : run.counters) m.counters[key] = counter.value;
        std::fprintf(stderr, "  %-40s %10.1f ms  (%lld iterations)\n", name.c_str(), m.milliseconds,
                     static_cast<long long>(run.iterations));
        results_.add(name, std::move(m));
    }
}

void SummaryReporter::Finalize() { printSummary(std::cout, machine_, results_); }

}  // namespace corvane::bench
