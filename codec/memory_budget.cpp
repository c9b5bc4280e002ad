#include "codec/memory_budget.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace corvane {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

// The RGBA8 source and five 32-bit float fields, per pixel.
constexpr std::uint64_t kBakeBytesPerPixel = 4 + 5 * 4;

std::optional<std::uint64_t> memAvailableFromProc() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") return kilobytes * 1024;
    }
    return std::nullopt;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxBytes / a) return kMaxBytes;
    return a * b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return b > kMaxBytes - a ? kMaxBytes : a + b; }

}  // namespace

MemoryBudget MemoryBudget::ofSystem(std::uint64_t keptBytesPerPixel) {
    return MemoryBudget{availableMemoryBytes(), keptBytesPerPixel};
}

std::uint64_t availableMemoryBytes() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) return status.ullAvailPhys;
    return kMaxBytes;
#else
    if (const auto fromProc = memAvailableFromProc()) return *fromProc;
#ifdef _SC_AVPHYS_PAGES
    const long pages = sysconf(_SC_AVPHYS_PAGES);
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
#endif
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMaxBytes;
    return saturatingMultiply(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize));
#endif
}

std::uint64_t bakeMemoryNeeded(std::uint64_t width, std::uint64_t height, std::uint64_t decoderBytesPerPixel,
                               std::uint64_t keptBytesPerPixel) {
    const std::uint64_t perPixel = saturatingAdd(saturatingAdd(kBakeBytesPerPixel, decoderBytesPerPixel), keptBytesPerPixel);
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
    for (const Unit& unit : kUnits) {
        if (value < unit.size) continue;
        const double amount = value / unit.size;
        // One decimal below ten, so that 1.5 GB does not read as 1 or 2 GB.
        if (amount < 10) return QString::number(round(amount * 10) / 10, 'f', 1) + ' ' + unit.name;
        return QString::number(round(amount), 'f', 0) + ' ' + unit.name;
    }
    return QString::number(bytes) + QStringLiteral(" bytes");
}

}  // namespace corvane
