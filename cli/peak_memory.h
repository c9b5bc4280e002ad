#pragma once

#include <cstdint>

namespace corvane::cli {

/// Peak resident memory per stretch of a batch, for its report. Reading a
/// stretch's peak sets the kernel's peak back to the present resident size,
/// which also hides the run's own peak from anyone who measures the process
/// from outside (time -v, a scheduler's accounting): so it is done only
/// when a report asks for peaks; otherwise every reading is 0.
class PeakMemory {
public:
    explicit PeakMemory(bool measured) : measured_(measured) {}

    /// The peak since the last call (since the start the first time), in
    /// bytes; 0 where not measured or where the system does not tell. Where
    /// the peak cannot be reset, later calls give the peak since the start.
    std::uint64_t take() const;

private:
    bool measured_;
};

}  // namespace corvane::cli
