/*
 * Estimates the peak memory of a bake from the source's size, and words byte counts for the user.
 * The arithmetic stops at the largest 64-bit value, so an enormous size reads as too large instead
 * of wrapping round to a small need.
 */
#include "codec/memory_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

// The RGBA8 source and five 32-bit float fields, per pixel.
constexpr std::uint64_t kBakeBytesPerPixel = 4 + 5 * 4;

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // The division finds the overflow before it happens; a is tested first because it is the
    // divisor.
    if (a != 0 && b > kMaxBytes / a) return kMaxBytes;
    return a * b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return b > kMaxBytes - a ? kMaxBytes : a + b; }

}  // namespace

MemoryBudget MemoryBudget::ofSystem(std::uint64_t keptBytesPerPixel) {
    return MemoryBudget{availableMemoryBytes(), keptBytesPerPixel, 0};
}

std::uint64_t bakeMemoryNeeded(std::uint64_t width, std::uint64_t height, std::uint64_t decoderBytesPerPixel,
                               std::uint64_t keptBytesPerPixel, std::uint64_t writeBytesPerPixel) {
    const std::uint64_t bake = saturatingAdd(kBakeBytesPerPixel, decoderBytesPerPixel);
    // With 4 decoder bytes, 4 kept and 0 for writing, this is max(28, 0) + 4 = 32 bytes per pixel,
    // or 32,000,000 for 1000 × 1000.
    const std::uint64_t perPixel = saturatingAdd(std::max(bake, writeBytesPerPixel), keptBytesPerPixel);
    return saturatingMultiply(saturatingMultiply(width, height), perPixel);
}

QString byteCountText(std::uint64_t bytes, Rounding rounding) {
    struct Unit {
        double size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1024.0 * 1024 * 1024 * 1024, "TB"}, {1024.0 * 1024 * 1024, "GB"},
                                      {1024.0 * 1024, "MB"}, {1024.0, "KB"}};
    const auto round = [rounding](double value) { return rounding == Rounding::up ? std::ceil(value) : std::floor(value); };
    const double value = static_cast<double>(bytes);
    // Largest unit first, so the first that fits is used; below 1024 the exact count is given.
    for (const Unit& unit : kUnits) {
        if (value < unit.size) continue;
        // Rounding is done in tenths below ten: 1.55 reads as 1.6 up and 1.5 down. The test uses
        // the unrounded amount, so 9.95 rounded up reads as 10.0.
        const double amount = value / unit.size;
        // One decimal below ten, so that 1.5 GB does not read as 1 or 2 GB.
        if (amount < 10) return QString::number(round(amount * 10) / 10, 'f', 1) + ' ' + unit.name;
        return QString::number(round(amount), 'f', 0) + ' ' + unit.name;
    }
    return QString::number(bytes) + QStringLiteral(" bytes");
}

}  // namespace corvane
