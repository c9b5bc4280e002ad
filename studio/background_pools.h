#pragma once

// Where the studio's background work runs: three pools, each for one kind of
// work, so that no kind waits behind another.
//
// - compute: one thread (the host's BakeWorker, services.h) for the exact
//   bakes, one after the other in the order asked; each bake spreads over
//   the pipeline's own threads (pipeline/parallel.h).
// - preview: one thread (LivePreview's) for the live previews of an edit, so
//   a drag never waits behind an exact bake; a newer preview cancels the one
//   in flight.
// - io: many threads (ioPool) for files and the codec: reading and decoding
//   sources, encoding and writing exported files, settings files and
//   pictures, freeing large arrays, and the recycled arrays' policy
//   (studio/array_recycling.h).
//
// Every task copies its inputs and hands its result back to the interface
// thread through a future (studio/background.h); none touches the page.

#include <QThreadPool>

namespace corvane {

/// A pool of one thread: its tasks run one at a time, in the order sent. It
/// waits for the task in flight when it goes.
class SerialPool {
public:
    SerialPool() { pool_.setMaxThreadCount(1); }
    ~SerialPool() { pool_.waitForDone(); }
    SerialPool(const SerialPool&) = delete;
    SerialPool& operator=(const SerialPool&) = delete;

    QThreadPool* get() { return &pool_; }

private:
    QThreadPool pool_;
};

/// The io pool: the host's when it gives one (StudioServices::pool), else Qt's global pool.
inline QThreadPool* ioPool(QThreadPool* hostPool) { return hostPool ? hostPool : QThreadPool::globalInstance(); }

}  // namespace corvane
