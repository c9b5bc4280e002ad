#pragma once

// What every FFTW plan of this room shares. Internal to spectral/.

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

namespace corvane::spectral_detail {

/// FFTW's planner is not thread-safe; executing a plan is. Every plan is
/// made and destroyed under this one lock.
std::mutex& plannerLock();

/// An array from fftw_malloc, aligned as FFTW's plans expect: plans are made
/// on such arrays and executed on others like them, so the alignment the plan
/// assumed always holds.
template <class T>
struct FftwArray {
    explicit FftwArray(std::size_t count) : data(static_cast<T*>(fftw_malloc(std::max<std::size_t>(count, 1) * sizeof(T)))) {
        if (!data) throw std::bad_alloc();
    }
    ~FftwArray() { fftw_free(data); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    T* data;
};

/// Columns gathered into one task's scratch at a time: adjacent values of
/// each row are read together, so the gather reads whole cache lines.
inline constexpr std::size_t kColumnsPerGather = 8;

}  // namespace corvane::spectral_detail
