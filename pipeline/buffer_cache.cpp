/*
 * Recycles large freed blocks. take hands out a shared_ptr whose deleter passes the block back to
 * give, which keeps it when the limit allows, so a later request for exactly the same byte count
 * can reuse it. One mutex guards the list, its byte total and the limit, while the blocks
 * themselves are allocated and freed outside it.
 */
#include "pipeline/buffer_cache.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Smaller arrays come from the allocator's own free lists at no cost.
constexpr std::size_t kSmallestRecycled = std::size_t{1} << 20;
constexpr std::align_val_t kAlignment{64};

void freeBlock(void* block) { ::operator delete(block, kAlignment); }

class BlockCache {
public:
    std::shared_ptr<void> take(std::size_t bytes) {
        void* block = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (limit_ == 0 || bytes < kSmallestRecycled) return {};
            // The most recently freed first: its pages are the likeliest still resident.
            const auto it = std::find_if(kept_.rbegin(), kept_.rend(), [bytes](const Kept& k) { return k.bytes == bytes; });
            if (it != kept_.rend()) {
                block = it->block;
                // held_ counts only blocks waiting in kept_, so a block leaves the total while it
                // is in use.
                held_ -= bytes;
                // A reverse iterator's base() points one element further on, so stepping once
                // before base() gives the forward iterator of the very element found.
                kept_.erase(std::next(it).base());
            }
        }
        if (!block) block = ::operator new(bytes, kAlignment);
        // The deleter carries the size because a void pointer has none, and give needs it for
        // matching and accounting.
        return std::shared_ptr<void>(block, [this, bytes](void* freed) { give(freed, bytes); });
    }

    void give(void* block, std::size_t bytes) {
        std::vector<void*> released;
        {
            std::lock_guard lock(mutex_);
            // A block larger than the whole limit is not kept, since it would push out everything
            // else and then itself. The limit is read at this moment, so a block taken before
            // recycling was turned off is freed.
            if (bytes <= limit_) {
                kept_.push_back({block, bytes});
                held_ += bytes;
                // Ownership has passed to the list; a pointer left set would be freed below as
                // well.
                block = nullptr;
            }
            // With a limit of 100 MiB and 64 MiB held, another 64 MiB makes 128, so the oldest
            // block goes and 64 remain.
            evictOver(limit_, released);
        }
        if (block) released.push_back(block);
        for (void* b : released) freeBlock(b);
    }

    void setLimit(std::size_t bytes) {
        std::vector<void*> released;
        {
            std::lock_guard lock(mutex_);
            limit_ = bytes;
            evictOver(limit_, released);
        }
        for (void* b : released) freeBlock(b);
    }

    void drop() {
        std::vector<void*> released;
        {
            std::lock_guard lock(mutex_);
            evictOver(0, released);
        }
        for (void* b : released) freeBlock(b);
    }

    std::size_t limit() {
        std::lock_guard lock(mutex_);
        return limit_;
    }

    std::size_t held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    struct Kept {
        void* block;
        std::size_t bytes;
    };

    // Freeing happens after the lock is let go: returning pages to the system takes a while.
    void evictOver(std::size_t limit, std::vector<void*>& released) {
        while (held_ > limit && !kept_.empty()) {
            released.push_back(kept_.front().block);
            held_ -= kept_.front().bytes;
            kept_.pop_front();
        }
    }

    std::mutex mutex_;
    std::deque<Kept> kept_;  // oldest first
    std::size_t held_ = 0;
    std::size_t limit_ = 0;
};

// Never destroyed: arrays may be freed by static destructors after main.
BlockCache& cache() {
    static BlockCache* instance = new BlockCache;
    return *instance;
}

}  // namespace

void setBufferCacheLimit(std::size_t bytes) { cache().setLimit(bytes); }

std::size_t bufferCacheLimit() { return cache().limit(); }

std::size_t cachedBufferBytes() { return cache().held(); }

void dropCachedBuffers() { cache().drop(); }

namespace detail {

std::shared_ptr<void> recycledBlock(std::size_t bytes) { return cache().take(bytes); }

}  // namespace detail

}  // namespace corvane
