#include "cli/stderr_silencer.h"

#include <ext/stdio_filebuf.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>

#include <unistd.h>

constexpr const char* kNullDevice = "/dev/null";

namespace corvane::cli {

namespace {

// The silencers alive and the descriptor fd 2 had before the first of them.
struct Silencing {
    std::mutex mutex;
    int count = 0;
    int savedFd = -1;
};

Silencing& silencing() {
    static Silencing instance;
    return instance;
}

}  // namespace

StderrSilencer::StderrSilencer() {
    Silencing& s = silencing();
    const std::lock_guard lock(s.mutex);
    if (s.count++ > 0) return;
    std::fflush(stderr);
    const int null = open(kNullDevice, O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    s.savedFd = dup(2);
    if (s.savedFd >= 0) dup2(null, 2);
    close(null);
}

StderrSilencer::~StderrSilencer() {
    Silencing& s = silencing();
    const std::lock_guard lock(s.mutex);
    if (--s.count > 0 || s.savedFd < 0) return;
    std::fflush(stderr);
    dup2(s.savedFd, 2);
    close(s.savedFd);
    s.savedFd = -1;
}

std::ostream& programErr() {
    // A copy of fd 2 taken before any silencer, so a silenced fd 2 does not reach it.
    static FILE* const file = [] {
        const int fd = fcntl(2, F_DUPFD_CLOEXEC, 3);
        FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (f) setvbuf(f, nullptr, _IOLBF, 0);
        return f;
    }();
    if (!file) return std::cerr;
    // Never destroyed, as std::cerr is not: a line may come from a thread late in the exit. Each piece
    // goes straight to the file, which writes whole lines.
    static std::ostream* const stream = [] {
        auto* out = new std::ostream(new __gnu_cxx::stdio_filebuf<char>(file, std::ios::out));
        out->setf(std::ios::unitbuf);
        return out;
    }();
    return *stream;
}

}  // namespace corvane::cli
