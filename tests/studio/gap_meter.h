#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace corvane::test {

/// Processor time the calling thread has used, in nanoseconds. Unlike the
/// wall clock it does not grow while the thread waits for a core, so it
/// measures a thread's own work on a machine whose cores are all busy.
inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// Ticks every millisecond on the interface thread and keeps the longest gap
/// between two ticks: how long the event loop was kept from running. It also
/// keeps the most processor time the interface thread itself spent between
/// two ticks: on a machine whose cores are all busy baking, the thread can
/// wait for its turn without doing any work, and only the second figure tells
/// work done on the interface thread from waiting for a core.
class GapMeter {
public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 busy = threadTimeNs();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            busiestNs_ = std::max(busiestNs_, busy - lastBusyNs_);
            lastNs_ = now;
            lastBusyNs_ = busy;
        });
        clock_.start();
        lastBusyNs_ = threadTimeNs();
        timer_.start();
    }
    /// The longest wall-clock gap between ticks.
    double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    /// The most processor time the interface thread used between two ticks.
    double busiestMs() const { return static_cast<double>(busiestNs_) / 1e6; }

private:
    static qint64 threadTimeNs() { return threadCpuNs(); }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 lastBusyNs_ = 0;
    qint64 busiestNs_ = 0;
};

}  // namespace corvane::test
