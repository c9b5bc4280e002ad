#pragma once

#include "pipeline/buffer_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

template <class T>
class ArrayBuilder;

/// An immutable array shared by handle. Pipeline outputs are never written
/// after they are made, so passing one on (or returning the input itself, as
/// blurField does for radius 0) copies a pointer, never the pixels.
/// A default-constructed handle holds no array ("none").
template <class T>
class SharedArray {
public:
    SharedArray() = default;
    explicit SharedArray(std::span<const T> values) : SharedArray(allocate(values.size())) {
        std::copy(values.begin(), values.end(), const_cast<T*>(data_.get()));
    }
    explicit SharedArray(const std::vector<T>& values) : SharedArray(std::span<const T>(values)) {}
    SharedArray(std::initializer_list<T> values) : SharedArray(std::span<const T>(values.begin(), values.size())) {}

    /// False for "none".
    bool hasValue() const { return data_ != nullptr; }
    explicit operator bool() const { return hasValue(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_.get(); }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::span<const T> view() const { return {data(), size_}; }
    std::vector<T> toVector() const { return {begin(), end()}; }

    /// True when both handles refer to the very same array object.
    bool isSameArray(const SharedArray& other) const { return data_ == other.data_; }

    friend bool operator==(const SharedArray& a, const SharedArray& b) {
        return a.hasValue() == b.hasValue() && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    friend class ArrayBuilder<T>;

    static SharedArray allocate(std::size_t size) {
        static_assert(std::is_trivially_destructible_v<T>);
        SharedArray array;
        // Left uninitialised: every producer writes each element exactly once,
        // so zero-filling first would only cost a pass over memory, and a
        // recycled block's old values never show.
        const bool fits = size <= SIZE_MAX / sizeof(T);  // a larger one fails below, as it always did
        if (std::shared_ptr<void> block = fits ? detail::recycledBlock(size * sizeof(T)) : nullptr) {
            auto* values = static_cast<const T*>(block.get());
            array.data_ = std::shared_ptr<const T[]>(std::move(block), values);
        } else {
            array.data_ = std::make_shared_for_overwrite<T[]>(size);
        }
        array.size_ = size;
        return array;
    }

    std::shared_ptr<const T[]> data_;
    std::size_t size_ = 0;
};

/// Writes a new array once, then hands it out as an immutable SharedArray.
template <class T>
class ArrayBuilder {
public:
    explicit ArrayBuilder(std::size_t size) : array_(SharedArray<T>::allocate(size)) {}
    T* data() { return const_cast<T*>(array_.data()); }
    std::size_t size() const { return array_.size(); }
    SharedArray<T> finish() && { return std::move(array_); }

private:
    SharedArray<T> array_;
};

/// A float field: width × height 32-bit values, row by row from the top.
using Field = SharedArray<float>;
/// An RGBA8 buffer: width × height × 4 bytes, R, G, B, A per pixel.
using Bytes = SharedArray<std::uint8_t>;
/// Read-only view of RGBA8 bytes, whoever owns them.
using ByteView = std::span<const std::uint8_t>;
/// An RGBA16 buffer, for sources with 16 bits per channel: width × height × 4
/// values, R, G, B, A per pixel.
using Words = SharedArray<std::uint16_t>;
/// Read-only view of RGBA16 values, whoever owns them.
using WordView = std::span<const std::uint16_t>;

}  // namespace corvane
