#pragma once

// The policy of the arrays the pipeline recycles (pipeline/buffer_cache.h) in
// the window: re-bakes of one kind find their arrays already in memory,
// while a bake of all six, and a window left alone, keep none.

#include <QTimer>

#include <atomic>
#include <cstddef>
#include <memory>

class QThreadPool;

namespace corvane {

/// How many bytes of freed arrays the pipeline keeps, as the page's bakes
/// come and go. The limit is set, and kept arrays freed, on the io pool:
/// returning a gigabyte to the system takes a while.
class ArrayRecycling {
public:
    explicit ArrayRecycling(QThreadPool* io);
    /// Keeps nothing more, even from a task still queued.
    ~ArrayRecycling();
    ArrayRecycling(const ArrayRecycling&) = delete;
    ArrayRecycling& operator=(const ArrayRecycling&) = delete;

    /// A new source of `pixels` came in: the old one's arrays have other
    /// sizes and go; this one's re-bakes keep theirs.
    void sourceAdopted(std::size_t pixels);
    /// A bake began; one of all six keeps nothing while it runs (arrays kept
    /// from one kind would sit beside the next kind's fresh ones and raise the peak).
    void bakeStarted(bool all);
    /// A bake ended: after all six the limit comes back for the edits that
    /// follow; after one kind the kept arrays are freed once no bake has ended for a while.
    void bakeEnded(bool all);

private:
    /// Sets the limit on the io pool, dropping what is kept first if asked.
    void ask(std::size_t bytes, bool dropKept);

    QThreadPool* io_;
    /// Frees the arrays kept for re-bakes once no bake has ended for a while.
    QTimer idle_;
    /// Bytes of freed arrays re-bakes of this source may keep.
    std::size_t sourceBytes_ = 0;
    /// The limit last asked for; the pool task that applies it reads it when
    /// it runs, so tasks that run out of order still leave the latest wish in force.
    std::shared_ptr<std::atomic<std::size_t>> wanted_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace corvane
