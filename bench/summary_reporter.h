#pragma once

// A Google Benchmark display reporter that shows one progress line per run on
// stderr and, once everything has run, the summary on stdout.

#include "bench/machine_info.h"
#include "bench/results.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace corvane::bench {

class SummaryReporter : public benchmark::BenchmarkReporter {
public:
    explicit SummaryReporter(MachineInfo machine) : machine_(std::move(machine)) {}

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    /// False when any run failed.
    bool allRunsSucceeded() const { return failures_ == 0; }

private:
    MachineInfo machine_;
    Results results_;
    int failures_ = 0;
};

}  // namespace corvane::bench
