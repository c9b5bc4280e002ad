/*
 * Replaces the program's global new and delete so that live and peak heap bytes can be read at any
 * moment. Each successful allocation adds malloc's usable size to a running total and raises the
 * peak if needed; each delete subtracts the same figure before freeing. A measurement notes the
 * live bytes, resets the peak, runs its work and subtracts the noted value from the peak. The
 * counters are shared by all threads, so allocations made elsewhere in that time count too.
 */
#include "bench/counting_allocator.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace corvane::bench {

namespace {

// Relaxed order is enough: each fetch_add yields an exact value of the running
// total, so the largest of them is the true high-water mark.
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void noteAllocated(void* p) {
    const std::size_t bytes = malloc_usable_size(p);
    const std::size_t live = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak. With live 500 and peak read as 300, another thread storing
    // 600 makes the exchange fail, peak becomes 600 and the loop ends without lowering the mark.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// Sizes come from malloc itself, so unsized and sized deletes agree.
void release(void* p) noexcept {
    if (p == nullptr) return;
    // The size must be read before free, after which the pointer may no longer be queried.
    gLive.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* tryAllocate(std::size_t size, std::size_t alignment) noexcept {
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null.
    if (size == 0) size = 1;
    void* p = nullptr;
    // Alignment 0, passed by the plain forms, lands here as well. Memory from either branch can go
    // to free, so release needs no record of which one served it.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p != nullptr) noteAllocated(p);
    return p;
}

// The standard contract: call the new-handler until memory turns up or it gives up.
void* allocate(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* p = tryAllocate(size, alignment)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        // A handler that returns is taken to have freed something, so the loop tries again; one
        // that throws leaves through here.
        handler();
    }
}

// Going through the throwing version lets the new-handler run here too; whatever it or allocate
// throws becomes null.
void* allocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

std::size_t liveBytes() { return gLive.load(std::memory_order_relaxed); }

std::size_t peakBytes() { return gPeak.load(std::memory_order_relaxed); }

void resetPeakBytes() { gPeak.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }

// Allocates 1,048,576 floats, so live bytes must grow by at least 4,194,304 and by less than
// 65,536 more. The exact comparisons hold only if no other thread allocates or frees meanwhile.
bool countingAllocatorWorks() {
    constexpr std::size_t count = std::size_t{1} << 20;
    const std::size_t before = liveBytes();
    resetPeakBytes();
    std::size_t during = 0;
    {
        const auto array = std::make_shared_for_overwrite<float[]>(count);
        during = liveBytes();
    }
    const std::size_t grew = during - before;
    const std::size_t peak = peakBytes() - before;
    // The control block and malloc's rounding add at most a page or so.
    const bool counted = grew >= count * sizeof(float) && grew < count * sizeof(float) + 65536 && peak == grew;
    return counted && liveBytes() == before;
}

}  // namespace corvane::bench

using corvane::bench::release;

// Every replaceable form is covered, so no pointer from an uncounted new reaches release through
// these deletes.
void* operator new(std::size_t size) { return corvane::bench::allocate(size, 0); }
void* operator new[](std::size_t size) { return corvane::bench::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return corvane::bench::allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return corvane::bench::allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return corvane::bench::allocateNoThrow(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return corvane::bench::allocateNoThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return corvane::bench::allocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return corvane::bench::allocateNoThrow(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
