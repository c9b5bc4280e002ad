/*
 * Builds a list of the kernel tables this processor can run, widest first and the generic one
 * last. Callers get a table through best(), which looks up a shared index in that list.
 * selectVariant moves the index for all threads.
 */
#include "pipeline/kernels.h"

#include <array>
#include <atomic>
#include <stdexcept>

namespace corvane::kernels {

extern const Kernels kGenericKernels;
#if defined(CORVANE_X86_KERNELS)
extern const Kernels kAvx2Kernels;
extern const Kernels kAvx512Kernels;
#endif

namespace {

struct Variants {
    std::array<const Kernels*, 3> list{};
    int count = 0;
};

const Variants& variants() {
    // Detection runs once, on first use; initialisation of a local static is thread-safe.
    static const Variants found = [] {
        Variants v;
#if defined(CORVANE_X86_KERNELS)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) v.list[v.count++] = &kAvx512Kernels;
        if (__builtin_cpu_supports("avx2")) v.list[v.count++] = &kAvx2Kernels;
#endif
        v.list[v.count++] = &kGenericKernels;
        return v;
    }();
    return found;
}

// Position 0 is the widest variant found, so the default needs no setup call.
std::atomic<int> selected{0};

}  // namespace

const Kernels& best() { return available(selected.load(std::memory_order_relaxed)); }

void selectVariant(int index) {
    available(index);  // refuses an index this processor cannot run
    selected.store(index);
}

int availableCount() { return variants().count; }

const Kernels& available(int index) {
    if (index < 0 || index >= availableCount()) throw std::out_of_range("no such kernel variant");
    return *variants().list[static_cast<std::size_t>(index)];
}

}  // namespace corvane::kernels
