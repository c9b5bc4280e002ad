#include "studio/array_recycling.h"

#include "pipeline/buffer_cache.h"

#include <QThreadPool>

#include <chrono>

namespace corvane {

namespace {

// The arrays of one bake per source pixel (the luminance, blurred, shaped and
// final fields, and the map bytes they replace), kept once freed: re-baking
// one kind then finds its arrays already in memory. The memory check at load
// plans for the bake's five fields, so keeping them adds nothing to the peak.
constexpr std::size_t kRecycledBytesPerPixel = 5 * 4;
// A window left alone gives that memory back.
constexpr auto kRecycledKeptFor = std::chrono::seconds(20);

}  // namespace

ArrayRecycling::ArrayRecycling(QThreadPool* io) : io_(io) {
    idle_.setSingleShot(true);
    idle_.setInterval(kRecycledKeptFor);
    // Returning a gigabyte to the system takes a while: never on the interface thread.
    QObject::connect(&idle_, &QTimer::timeout, &idle_, [io] { io->start([] { dropCachedBuffers(); }); });
}

ArrayRecycling::~ArrayRecycling() {
    wanted_->store(0);
    setBufferCacheLimit(0);
}

void ArrayRecycling::sourceAdopted(std::size_t pixels) {
    sourceBytes_ = kRecycledBytesPerPixel * pixels;
    ask(sourceBytes_, true);
}

void ArrayRecycling::bakeStarted(bool all) {
    if (all) ask(0, false);
}

void ArrayRecycling::bakeEnded(bool all) {
    // The arrays serve re-bakes of one kind, as edits bring them; after all
    // six, keeping them would only raise the window's peak while it is looked
    // at and exported.
    if (all) {
        idle_.stop();
        ask(sourceBytes_, false);
    } else {
        idle_.start();
    }
}

void ArrayRecycling::ask(std::size_t bytes, bool dropKept) {
    wanted_->store(bytes);
    io_->start([wanted = wanted_, dropKept] {
        if (dropKept) dropCachedBuffers();
        setBufferCacheLimit(wanted->load());
    });
}

}  // namespace corvane
