#pragma once

// Numbers at offsets of an encoded file, for the records' probes, headers and
// truncation checks: nothing when the file ends first, never a read past it.

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace corvane::bytes {

using Size = std::uint64_t;

inline Size sizeOf(QByteArrayView file) { return static_cast<Size>(file.size()); }

/// The little-endian number of `count` bytes at `offset`.
inline std::optional<Size> le(QByteArrayView file, qsizetype offset, int count) {
    if (offset < 0 || file.size() < offset + count) return std::nullopt;
    Size value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

/// The big-endian number of `count` bytes at `offset`.
inline std::optional<Size> be(QByteArrayView file, qsizetype offset, int count) {
    if (offset < 0 || file.size() < offset + count) return std::nullopt;
    Size value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

}  // namespace corvane::bytes
