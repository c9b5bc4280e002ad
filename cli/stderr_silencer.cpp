#include "cli/stderr_silencer.h"

#include <cstdio>
#include <fcntl.h>

#include <unistd.h>

constexpr const char* kNullDevice = "/dev/null";

namespace corvane::cli {

StderrSilencer::StderrSilencer() {
    std::fflush(stderr);
    const int null = open(kNullDevice, O_WRONLY);
    if (null < 0) return;
    savedFd_ = dup(2);
    if (savedFd_ >= 0) dup2(null, 2);
    close(null);
}

StderrSilencer::~StderrSilencer() {
    if (savedFd_ < 0) return;
    std::fflush(stderr);
    dup2(savedFd_, 2);
    close(savedFd_);
}

}  // namespace corvane::cli
