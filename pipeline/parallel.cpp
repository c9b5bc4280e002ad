#include "pipeline/parallel.h"

#include "pipeline/cancel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// One parallelFor call: its bands are claimed by index from an atomic counter,
// so the caller and any idle worker share them without further locking.
struct Batch {
    const std::function<void(std::size_t, std::size_t)>* body;
    /// The caller's token (it waits for every band, so the pointer outlives
    /// them); once cancelled, the bands not yet begun are passed over.
    const CancelToken* token = nullptr;
    std::size_t count;
    std::size_t bandSize;
    std::size_t bandCount;
    std::atomic<std::size_t> nextBand{0};
    std::atomic<std::size_t> finishedBands{0};
    std::mutex doneMutex;
    std::condition_variable done;
    std::exception_ptr failure;

    // Runs bands until none is left unclaimed; false once there was nothing to claim.
    bool runSomeBands() {
        bool ranAny = false;
        for (;;) {
            const std::size_t band = nextBand.fetch_add(1);
            if (band >= bandCount) return ranAny;
            ranAny = true;
            const std::size_t begin = band * bandSize;
            const std::size_t end = std::min(count, begin + bandSize);
            try {
                if (!token || !token->cancelled()) (*body)(begin, end);
            } catch (...) {
                std::lock_guard lock(doneMutex);
                if (!failure) failure = std::current_exception();
            }
            if (finishedBands.fetch_add(1) + 1 == bandCount) {
                std::lock_guard lock(doneMutex);
                done.notify_all();
            }
        }
    }
};

// How many busy counts the calling thread is inside (scopes, calls, the band
// a worker runs); the thread counts as one busy thread while this is above 0.
thread_local int tBusyDepth = 0;

class Pool {
public:
    ~Pool() { stopWorkers(); }

    int threadCount() {
        std::lock_guard lock(mutex_);
        return threadCount_;
    }

    void setThreadCount(int count) {
        count = cappedThreadCount(count);
        stopWorkers();
        std::lock_guard lock(mutex_);
        threadCount_ = count;
    }

    // A thread starts or stops being busy outside the workers' own bands.
    void enterBusy() {
        if (tBusyDepth++ > 0) return;
        std::lock_guard lock(mutex_);
        ++busy_;
    }
    void leaveBusy() {
        if (--tBusyDepth > 0) return;
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            --busy_;
            wake = std::exchange(workerWantsThread_, false);
        }
        if (wake) wake_.notify_all();
    }

    void run(std::size_t count, std::size_t minGrain, const std::function<void(std::size_t, std::size_t)>& body) {
        if (count == 0) return;
        minGrain = std::max<std::size_t>(1, minGrain);
        const CancelToken* token = currentCancelToken();
        throwIfCancelled();
        const auto threads = static_cast<std::size_t>(threadCount());
        if (count <= minGrain) {
            body(0, count);
            return;
        }
        if (threads <= 1) {
            if (!token) {
                body(0, count);
                return;
            }
            // One thread still stops between bands when asked to.
            for (std::size_t begin = 0; begin < count; begin += minGrain) {
                throwIfCancelled();
                body(begin, std::min(count, begin + minGrain));
            }
            return;
        }
        // The caller counts among the busy threads while it runs and waits for its bands.
        enterBusy();
        struct Leave {
            Pool& pool;
            ~Leave() { pool.leaveBusy(); }
        } leave{*this};
        auto batch = std::make_shared<Batch>();
        batch->body = &body;
        batch->token = token;
        batch->count = count;
        // A few bands per thread evens out rows of uneven cost without much overhead.
        batch->bandSize = std::max(minGrain, (count + threads * 4 - 1) / (threads * 4));
        batch->bandCount = (count + batch->bandSize - 1) / batch->bandSize;
        // The caller takes a band too, so one worker fewer than bands is enough.
        startWorkers(std::min(threads, batch->bandCount) - 1);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(batch);
        }
        wake_.notify_all();

        batch->runSomeBands();
        {
            std::unique_lock lock(batch->doneMutex);
            batch->done.wait(lock, [&] { return batch->finishedBands.load() == batch->bandCount; });
        }
        {
            std::lock_guard lock(mutex_);
            std::erase(queue_, batch);
        }
        if (batch->failure) std::rethrow_exception(batch->failure);
        throwIfCancelled();
    }

private:
    // At least `wanted` workers, at most threadCount_ - 1. A failed start
    // leaves the workers that did start in place: they are joined as usual.
    void startWorkers(std::size_t wanted) {
        std::lock_guard lock(mutex_);
        wanted = std::min(wanted, static_cast<std::size_t>(std::max(threadCount_ - 1, 0)));
        if (workers_.size() >= wanted) return;
        stopping_ = false;
        const std::size_t asked = wanted - workers_.size();
        try {
            while (workers_.size() < wanted) workers_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error& e) {
            throw ThreadStartError(static_cast<int>(asked), e);
        }
    }

    void stopWorkers() {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            workers.swap(workers_);
        }
        wake_.notify_all();
        for (std::thread& worker : workers) worker.join();
    }

    // A worker runs a batch's bands only as one of the threadCount_ busy
    // threads. A worker whose band calls parallelFor waits only for bands
    // other busy threads have claimed (it runs the unclaimed ones itself), so
    // nested calls cannot deadlock the pool.
    void workerLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Bands are claimed without the lock, so the batch found is the one to run:
            // looking again could find it already drained.
            std::shared_ptr<Batch> batch;
            wake_.wait(lock, [&] {
                if (stopping_) return true;
                batch = firstOpenBatch();
                if (batch && busy_ >= threadCount_) {
                    workerWantsThread_ = true;  // woken when a busy thread stops
                    batch = nullptr;
                }
                return batch != nullptr;
            });
            if (stopping_) return;
            ++busy_;
            tBusyDepth = 1;
            lock.unlock();
            batch->runSomeBands();
            lock.lock();
            tBusyDepth = 0;
            --busy_;
            if (std::exchange(workerWantsThread_, false)) wake_.notify_all();
        }
    }

    std::shared_ptr<Batch> firstOpenBatch() const {
        for (const auto& batch : queue_) {
            if (batch->nextBand.load() < batch->bandCount) return batch;
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> queue_;
    std::vector<std::thread> workers_;
    int busy_ = 0;                    ///< busy threads: callers, scopes and workers running bands
    bool workerWantsThread_ = false;  ///< a worker found a batch but no thread to spare
    bool stopping_ = false;
    int threadCount_ = usableCpus();
};

std::atomic<int>& usableCpuSetting() {
    static std::atomic<int> cpus{static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))};
    return cpus;
}

Pool& pool() {
    static Pool instance;
    return instance;
}

}  // namespace

void parallelFor(std::size_t count, std::size_t minGrain,
                 const std::function<void(std::size_t, std::size_t)>& body) {
    pool().run(count, minGrain, body);
}

int pipelineThreadCount() { return pool().threadCount(); }

BusyThread::BusyThread() { pool().enterBusy(); }

BusyThread::~BusyThread() { pool().leaveBusy(); }

ThreadStartError::ThreadStartError(int threads, const std::system_error& cause)
    : std::runtime_error("cannot start " + std::to_string(threads) + (threads == 1 ? " thread: " : " threads: ") +
                         cause.code().message()) {}

int cappedThreadCount(int asked) {
    const int usable = usableCpus();
    if (asked <= 0) return usable;
    return std::min(asked, usable * kThreadsPerCpuCap);
}

void setPipelineThreadCount(int count) { pool().setThreadCount(count); }

void setUsableCpus(int cpus) { usableCpuSetting() = std::max(1, cpus); }

int usableCpus() { return usableCpuSetting(); }

}  // namespace corvane
