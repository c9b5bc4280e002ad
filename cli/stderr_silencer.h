#pragma once

namespace corvane::cli {

/// Sends the process's standard error to the null device while it lives.
/// libpng prints "libpng error: …" there by itself before Qt reports the
/// failure, which would break our one-line error. Use only where no other
/// thread has anything to say.
class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;

private:
    int savedFd_ = -1;
};

}  // namespace corvane::cli
