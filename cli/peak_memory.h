#pragma once

#include <cstdint>

namespace corvane::cli {

/// The process's peak resident memory since the last call (since its start
/// the first time), in bytes; 0 where the system does not tell. Where the
/// peak cannot be reset, later calls give the peak since the start.
std::uint64_t takePeakResidentBytes();

}  // namespace corvane::cli
