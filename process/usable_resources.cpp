/*
 * Works out how many CPUs and how many bytes of memory the process may use, by taking the smallest
 * of several independent limits. Small readers turn system files into optional numbers, where
 * nothing means that the source sets no limit or cannot be read. controlGroupFolders turns the
 * process's group membership into folders, which the CPU count searches for quotas and the memory
 * figure for limits. Nothing is cached, so each call reads the system afresh.
 */
#include "process/usable_resources.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace corvane {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // The test divides instead of multiplying, so it cannot overflow itself; a zero first factor
    // is kept away from the division.
    if (a != 0 && b > kMaxBytes / a) return kMaxBytes;
    return a * b;
}

std::optional<std::string> fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    // A file that cannot be opened gives nothing, while an empty one gives an empty text.
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number after `key` in a "Key: value unit" file such as /proc/meminfo,
// times `scale`.
std::optional<std::uint64_t> keyedValue(const std::string& path, const std::string& key, std::uint64_t scale) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // The key must start the line, and the first such line decides. With scale 1024,
        // "MemAvailable: 8000 kB" gives 8192000; the unit itself is not read.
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
    // The digit check comes before stoull, which would accept a leading minus sign or stop quietly
    // at the first letter.
    if (!(file >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return std::nullopt;  // beyond 64 bits: no limit worth the name
    }
}

// hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
int hardwareThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// CPUs in the calling thread's affinity mask; none where it cannot be read.
std::optional<int> affinityCpuCount() {
#if defined(__linux__)
    // The mask may be larger than cpu_set_t on machines with over 1024 CPUs.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return std::nullopt;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        // Process id 0 stands for the calling thread. The kernel answers EINVAL when the buffer is
        // smaller than its own mask, so that error alone leads to another round with twice the
        // size.
        const int status = sched_getaffinity(0, size, set);
        const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (status == 0) return count > 0 ? std::optional<int>(count) : std::nullopt;
        if (errno != EINVAL) return std::nullopt;
    }
#endif
    return std::nullopt;
}

// The tightest memory limit less use over the process's groups.
std::optional<std::uint64_t> cgroupHeadroom(const ProcessSources& sources) {
    std::optional<std::uint64_t> tightest;
    // Runs once for each hierarchy and narrows the shared minimum. A group with limit 1000 and use
    // 600 leaves 400, its parent with 500 and 450 leaves 50, and the result is 50.
    const auto keep = [&](const std::vector<std::filesystem::path>& folders, const char* limitName, const char* usageName) {
        for (const std::filesystem::path& folder : folders) {
            const auto limit = numberFile(folder / limitName);
            if (!limit) continue;
            // Where the usage cannot be read it counts as 0, so the whole limit is taken as free.
            const std::uint64_t usage = numberFile(folder / usageName).value_or(0);
            // Use can exceed the limit, and an unsigned subtraction would then wrap to a huge
            // number.
            const std::uint64_t headroom = usage < *limit ? *limit - usage : 0;
            if (!tightest || headroom < *tightest) tightest = headroom;
        }
    };
    keep(controlGroupFolders(sources, CgroupTree::unified), "memory.max", "memory.current");
    keep(controlGroupFolders(sources, CgroupTree::memoryV1), "memory.limit_in_bytes", "memory.usage_in_bytes");
    return tightest;
}

std::optional<std::uint64_t> addressSpaceHeadroom(const ProcessSources& sources) {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const std::uint64_t cap = limit.rlim_cur;
    // VmSize is given in kB, the limit in bytes. Without a readable VmSize the full limit counts
    // as free.
    const std::uint64_t used = keyedValue(sources.selfStatus, "VmSize:", 1024).value_or(0);
    return used < cap ? cap - used : 0;
}

}  // namespace

std::vector<std::filesystem::path> controlGroupFolders(const ProcessSources& sources, CgroupTree tree) {
    std::vector<std::filesystem::path> folders;
    const std::optional<std::string> self = fileText(sources.selfCgroup);
    if (!self) return folders;
    const std::filesystem::path root(sources.cgroupRoot);
    // Lines of /proc/self/cgroup read "id:controllers:path": "0::/path" for the
    // unified (v2) hierarchy, "4:memory:/path" for a v1 memory hierarchy.
    std::istringstream lines(*self);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find(':');
        // A missing first colon carries over into second, so one check below covers both. In
        // "4:memory:/a" the colons are at 1 and 8, which leaves "memory" as the controllers.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::filesystem::path mount;
        if (tree == CgroupTree::unified && controllers.empty()) {
            std::error_code error;
            // The error_code overloads return false instead of throwing when a path cannot be
            // examined. The root also serves when neither marker exists.
            const bool atRoot = std::filesystem::exists(root / "cgroup.controllers", error) ||
                                !std::filesystem::exists(root / "unified", error);
            mount = atRoot ? root : root / "unified";
        } else if (tree == CgroupTree::memoryV1 && ("," + controllers + ",").find(",memory,") != std::string::npos) {
            // The commas put around the list make the search match a whole name: "cpu,memory" is
            // found, a longer name that merely contains the word is not.
            mount = root / "memory";
        } else {
            continue;
        }
        // The leading slash has to go, since joining an absolute path would replace the mount.
        // "/a/b" yields the mount plus a/b, plus a, and then the mount itself, as the empty path
        // is pushed before the loop ends.
        for (std::filesystem::path group = std::filesystem::path(line.substr(second + 1)).relative_path();;
             group = group.parent_path()) {
            folders.push_back(mount / group);
            if (group.empty()) break;
        }
    }
    return folders;
}

std::optional<int> cpuQuotaOf(std::string_view cpuMax) {
    // "QUOTA PERIOD" in microseconds, or "max PERIOD" for no quota.
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view text) -> std::optional<unsigned long long> {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be digits, so "max" gives nothing; refusing zero also keeps the
        // division below defined.
        if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
        return value;
    };
    const auto quota = number(cpuMax.substr(0, space));
    const auto period = number(cpuMax.substr(space + 1));
    if (!quota || !period) return std::nullopt;
    // Rounds up: 150000 over 100000 is 249999 / 100000, thus 2. The cap on the next line keeps the
    // result within an int.
    const unsigned long long cpus = (*quota + *period - 1) / *period;
    return static_cast<int>(std::min<unsigned long long>(cpus, 1u << 20));
}

int usableCpuCount(const ProcessSources& sources) {
    int count = affinityCpuCount().value_or(hardwareThreads());
    // A parent's quota binds its children too, so the smallest along the path counts. Groups
    // without a readable quota change nothing.
    for (const std::filesystem::path& folder : controlGroupFolders(sources, CgroupTree::unified)) {
        if (const auto text = fileText(folder / "cpu.max")) {
            if (const auto quota = cpuQuotaOf(*text)) count = std::min(count, *quota);
        }
    }
    return std::max(1, count);
}

std::uint64_t availableMemoryBytes(const ProcessSources& sources) {
    std::uint64_t available = kMaxBytes;
    if (const auto fromProc = keyedValue(sources.meminfo, "MemAvailable:", 1024)) {
        available = *fromProc;
    } else {
#ifdef _SC_AVPHYS_PAGES
        const long pages = sysconf(_SC_AVPHYS_PAGES);
#else
        // Where free pages cannot be asked for, this counts all physical pages, so the figure can
        // lie above what is really free.
        const long pages = sysconf(_SC_PHYS_PAGES);
#endif
        const long pageSize = sysconf(_SC_PAGESIZE);
        // sysconf returns -1 for a value it does not know; available then keeps the largest value
        // until another limit lowers it.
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

}  // namespace corvane
