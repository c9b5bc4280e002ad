#pragma once

#include <ostream>

namespace corvane::cli {

/// Sends the process's standard error to the null device while any silencer
/// lives (they may overlap, on any threads: the last one gone restores it).
/// libpng prints "libpng error: …" there by itself before Qt reports the
/// failure, which would break our one-line error. The program's own lines go
/// to programErr(), which a silencer does not reach.
class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;
};

/// The standard error the process started with, line-buffered: what the
/// program itself prints, also while inputs decoded side by side silence the
/// libraries' own messages.
std::ostream& programErr();

}  // namespace corvane::cli
