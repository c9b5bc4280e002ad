// The memory check reads the machine's, the control group's and the address
// space's headroom; here from files of the test's own, laid out as Linux does.
#include "codec/memory_budget.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace corvane {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A private directory that stands in for the system's memory files. It is removed with the object,
// so each instance starts empty, and a file that was not written is simply absent.
class MemoryFiles {
public:
    void write(const QString& name, const QByteArray& text) const {
        // Names such as cgroup/box/memory.max need their parent directories first; for a plain
        // name the path is ".", which already exists.
        QDir(dir_.path()).mkpath(QFileInfo(name).path());
        test::writeFileBytes(dir_.filePath(name), text);
    }
    ProcessSources sources() const {
        ProcessSources s;
        s.meminfo = path("meminfo");
        s.selfCgroup = path("self-cgroup");
        s.cgroupRoot = path("cgroup");
        s.selfStatus = path("status");
        // Off by default, so a limit set on the test process itself cannot change the results; the
        // address-space test turns it on.
        s.useAddressSpaceLimit = false;
        return s;
    }

private:
    std::string path(const char* name) const { return QFile::encodeName(dir_.filePath(name)).toStdString(); }
    QTemporaryDir dir_;
};

TEST(MemoryBudget, TheTightestOfMachineAndEveryLimitingGroupCounts) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        std::uint64_t expected;
    };
    const QByteArray meminfo = "MemTotal:       16000000 kB\nMemFree:         1000 kB\nMemAvailable:    8388608 kB\n";
    // 8388608 kB / 1024 = 8192 MiB, from MemAvailable. The much smaller MemFree would give another
    // answer if it were read instead.
    const std::uint64_t machine = 8192 * kMiB;
    // A group leaves its limit less its use, and the smallest headroom wins: 1610612736 -
    // 536870912 is 1024 MiB, and the parent's 314572800 - 104857600 is 200 MiB although the child
    // has no limit. Use above the limit must give 0, since an unsigned subtraction would wrap to a
    // huge number. The enormous v1 limit is how the kernel shows no limit, and the machine's
    // figure stays the smaller.
    const Case cases[] = {
        {"no control group file: the machine", {}, machine},
        {"v2 group without a limit", {{"self-cgroup", "0::/box\n"}, {"cgroup/cgroup.controllers", "memory\n"},
                                      {"cgroup/box/memory.max", "max\n"}, {"cgroup/box/memory.current", "1000\n"}},
         machine},
        {"v2 limit less use", {{"self-cgroup", "0::/box\n"}, {"cgroup/cgroup.controllers", "memory\n"},
                               {"cgroup/box/memory.max", "1610612736\n"}, {"cgroup/box/memory.current", "536870912\n"}},
         1024 * kMiB},
        {"a tighter limit on a parent group",
         {{"self-cgroup", "0::/box/job\n"}, {"cgroup/cgroup.controllers", "memory\n"},
          {"cgroup/box/memory.max", "314572800\n"}, {"cgroup/box/memory.current", "104857600\n"},
          {"cgroup/box/job/memory.max", "max\n"}, {"cgroup/box/job/memory.current", "104857600\n"}},
         200 * kMiB},
        {"use above the limit leaves nothing", {{"self-cgroup", "0::/box\n"}, {"cgroup/cgroup.controllers", "memory\n"},
                                                {"cgroup/box/memory.max", "1000\n"}, {"cgroup/box/memory.current", "5000\n"}},
         0},
        {"a container sees its own group as the root",
         {{"self-cgroup", "0::/\n"}, {"cgroup/cgroup.controllers", "memory\n"}, {"cgroup/memory.max", "104857600\n"},
          {"cgroup/memory.current", "0\n"}},
         100 * kMiB},
        {"v2 beside v1 hierarchies, under unified",
         {{"self-cgroup", "4:cpu:/\n0::/box\n"}, {"cgroup/unified/box/memory.max", "52428800\n"},
          {"cgroup/unified/box/memory.current", "0\n"}},
         50 * kMiB},
        {"a v1 memory hierarchy", {{"self-cgroup", "5:memory:/job\n1:cpu,cpuacct:/job\n"},
                                   {"cgroup/memory/job/memory.limit_in_bytes", "2147483648\n"},
                                   {"cgroup/memory/job/memory.usage_in_bytes", "1073741824\n"}},
         1024 * kMiB},
        {"v1 without a limit", {{"self-cgroup", "5:memory:/job\n"},
                                {"cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
                                {"cgroup/memory/job/memory.usage_in_bytes", "1073741824\n"}},
         machine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no group file from an earlier case is found.
        MemoryFiles files;
        files.write("meminfo", meminfo);
        for (const auto& [name, text] : c.files) files.write(name, text);
        EXPECT_EQ(availableMemoryBytes(files.sources()), c.expected);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is tested on a line of its own because a preprocessor that lacks it cannot parse
// the call, even after a failed defined().
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(MemoryBudget, AnAddressSpaceLimitCountsWhatTheProcessAlreadyHolds) {
    // The sanitizer reserves terabytes of address space up front.
    if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be tried under AddressSanitizer";
    MemoryFiles files;
    files.write("meminfo", "MemAvailable:    83886080 kB\n");  // 80 GB
    files.write("status", "Name:\ttest\nVmPeak:\t  900000 kB\nVmSize:\t  819200 kB\n");  // 800 MB held
    ProcessSources sources = files.sources();
    sources.useAddressSpaceLimit = true;

    rlimit saved{};
    // Checked before the limit is changed, since the saved value is needed to put it back.
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // The soft limit alone is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again.
    const rlimit limit{static_cast<rlim_t>(2048 * kMiB), saved.rlim_max};
    // The real address space in use may already exceed 2 GB; the limit is
    // compared with the VmSize of the file above, never enforced on this test.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const std::uint64_t available = availableMemoryBytes(sources);
    // The limit is restored before the result is checked, so that the assertion's own allocations
    // do not run under it.
    setrlimit(RLIMIT_AS, &saved);
    // 819200 kB of VmSize is 800 MiB, which leaves 1248 MiB, less than the 81920 MiB of the
    // machine. Counting VmPeak instead would leave about 1169.
    EXPECT_EQ(available, (2048 - 800) * kMiB);
}

}  // namespace
}  // namespace corvane
