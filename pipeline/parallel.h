#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvane {

/// A thread the system would not start (a task limit, EAGAIN). It is the
/// machine's state, not the input's fault: what() reads "cannot start N
/// threads: REASON", N the threads asked for at that moment.
class ThreadStartError : public std::runtime_error {
public:
    ThreadStartError(int threads, const std::system_error& cause);
};

/// The most threads one stage may use: the usable CPUs times this. More than
/// the CPUs helps only while some threads wait for the disk; thousands only
/// cost memory and start-up time.
inline constexpr int kThreadsPerCpuCap = 4;

/// `asked` threads (0: all usable CPUs), at most kThreadsPerCpuCap × usableCpus().
int cappedThreadCount(int asked);

/// Runs body(begin, end) over bands of [0, count), each at least `minGrain`
/// long (the last may be shorter), on the pipeline's small thread pool, and
/// returns when all are done. The calling thread works too, and calls made
/// from inside a band spread over idle workers as well. Workers take a band
/// only while fewer than pipelineThreadCount() threads are busy: the callers
/// inside parallelFor, the workers running bands and the threads inside a
/// BusyThread scope together, so that N threads asked for are N cores used
/// whatever runs beside the bake (a file's write, the next decode). The first
/// exception a band throws is rethrown here after the others finish. Workers
/// start when first needed, never more than there are bands; when one cannot
/// start, those already started are kept and ThreadStartError is raised
/// before any band runs.
void parallelFor(std::size_t count, std::size_t minGrain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

/// Counts the calling thread as busy for the scope's life, for work outside
/// parallelFor (decoding, writing a file): the workers then take one thread
/// fewer. A thread is counted once however many scopes and calls it is in.
/// Never blocks.
class BusyThread {
public:
    BusyThread();
    ~BusyThread();
    BusyThread(const BusyThread&) = delete;
    BusyThread& operator=(const BusyThread&) = delete;
};

/// Threads parallelFor uses, the caller included.
int pipelineThreadCount();

/// Sets that number: 1 runs everything on the caller, 0 means usableCpus();
/// larger numbers are capped as cappedThreadCount() does.
void setPipelineThreadCount(int count);

/// The CPUs the process may use, as the program found them at start (the
/// process unit's usableCpuCount(); the pipeline reads no system files). Set
/// before the first parallelFor; until then, the hardware's thread count.
void setUsableCpus(int cpus);
int usableCpus();

}  // namespace corvane
