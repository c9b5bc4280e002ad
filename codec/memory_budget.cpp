#include "codec/memory_budget.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

// The RGBA8 source and five 32-bit float fields, per pixel.
constexpr std::uint64_t kBakeBytesPerPixel = 4 + 5 * 4;

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxBytes / a) return kMaxBytes;
    return a * b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return b > kMaxBytes - a ? kMaxBytes : a + b; }

// The number after `key` in a "Key: value unit" file such as /proc/meminfo,
// times `scale`.
std::optional<std::uint64_t> keyedValue(const std::string& path, const std::string& key, std::uint64_t scale) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream rest(line.substr(key.size()));
        std::uint64_t value = 0;
        if (rest >> value) return saturatingMultiply(value, scale);
        return std::nullopt;
    }
    return std::nullopt;
}

// A control group file holding one number; "max" (no limit) or anything else gives nothing.
std::optional<std::uint64_t> numberFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return std::nullopt;  // beyond 64 bits: no limit worth the name
    }
}

// The tightest limit less use over a control group and every group above it
// up to the mount's root. The path the process reports may lie outside the
// mounted part (a container sees its own group as the root), so groups that
// do not exist under the mount are passed over.
std::optional<std::uint64_t> groupHeadroom(const std::filesystem::path& mount, const std::string& groupPath,
                                           const char* limitName, const char* usageName) {
    std::filesystem::path group = std::filesystem::path(groupPath).relative_path();
    std::optional<std::uint64_t> tightest;
    while (true) {
        const std::filesystem::path dir = mount / group;
        if (const auto limit = numberFile(dir / limitName)) {
            const std::uint64_t usage = numberFile(dir / usageName).value_or(0);
            const std::uint64_t headroom = usage < *limit ? *limit - usage : 0;
            if (!tightest || headroom < *tightest) tightest = headroom;
        }
        if (group.empty()) break;
        group = group.parent_path();
    }
    return tightest;
}

// Lines of /proc/self/cgroup read "id:controllers:path": "0::/path" for the
// unified (v2) hierarchy, "4:memory:/path" for a v1 memory hierarchy.
std::optional<std::uint64_t> cgroupHeadroom(const MemorySources& sources) {
    std::ifstream file(sources.selfCgroup);
    const std::filesystem::path root(sources.cgroupRoot);
    std::optional<std::uint64_t> tightest;
    const auto keep = [&](std::optional<std::uint64_t> headroom) {
        if (headroom && (!tightest || *headroom < *tightest)) tightest = headroom;
    };
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string groupPath = line.substr(second + 1);
        if (controllers.empty()) {
            // Mounted at the root alone, or beside v1 hierarchies under "unified".
            std::error_code error;
            const bool atRoot = std::filesystem::exists(root / "cgroup.controllers", error);
            keep(groupHeadroom(atRoot ? root : root / "unified", groupPath, "memory.max", "memory.current"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            keep(groupHeadroom(root / "memory", groupPath, "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return tightest;
}

std::optional<std::uint64_t> addressSpaceHeadroom(const MemorySources& sources) {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const std::uint64_t cap = limit.rlim_cur;
    const std::uint64_t used = keyedValue(sources.selfStatus, "VmSize:", 1024).value_or(0);
    return used < cap ? cap - used : 0;
}

}  // namespace

MemoryBudget MemoryBudget::ofSystem(std::uint64_t keptBytesPerPixel) {
    return MemoryBudget{availableMemoryBytes(), keptBytesPerPixel};
}

std::uint64_t availableMemoryBytes(const MemorySources& sources) {
    std::uint64_t available = kMaxBytes;
    if (const auto fromProc = keyedValue(sources.meminfo, "MemAvailable:", 1024)) {
        available = *fromProc;
    } else {
#ifdef _SC_AVPHYS_PAGES
        const long pages = sysconf(_SC_AVPHYS_PAGES);
#else
        const long pages = sysconf(_SC_PHYS_PAGES);
#endif
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) {
            available = saturatingMultiply(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize));
        }
    }
    if (const auto group = cgroupHeadroom(sources)) available = std::min(available, *group);
    if (sources.useAddressSpaceLimit) {
        if (const auto addressSpace = addressSpaceHeadroom(sources)) available = std::min(available, *addressSpace);
    }
    return available;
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
