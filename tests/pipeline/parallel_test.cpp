/*
 * Tests how work is split into bands across threads, and how many CPUs the process may use. The
 * parallelFor tests count visits with atomics, because bands may run at the same time, and read
 * the counts after the call has returned. The CPU tests combine a pinned affinity mask with a
 * cgroup tree built in the temporary directory, so the expected number does not depend on the
 * machine's own quotas. The thread count and the affinity mask outlive a single call, so each is
 * put back after use.
 */
#include "pipeline/parallel.h"
#include "process/usable_resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace corvane {
namespace {

TEST(ParallelFor, VisitsEveryIndexExactlyOnce) {
    // Zero comes last and is also the value restored at the end.
    for (int threads : {1, 3, 0}) {
        setPipelineThreadCount(threads);
        // The counts include an empty range, one smaller than a grain, and 100003, which neither
        // 64 nor 5000 divides, so a remainder has to land somewhere.
        for (std::size_t count : {0u, 1u, 7u, 1000u, 100003u}) {
            for (std::size_t grain : {1u, 64u, 5000u}) {
                std::vector<std::atomic<int>> visits(count);
                parallelFor(count, grain, [&](std::size_t begin, std::size_t end) {
                    EXPECT_LE(begin, end);
                    // A band may be shorter than the grain only when it ends the range: 1000 items
                    // with a grain of 5000 make the single band 0..1000.
                    EXPECT_TRUE(end - begin >= grain || end == count) << begin << ".." << end;
                    for (std::size_t i = begin; i < end; ++i) visits[i]++;
                });
                for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(visits[i].load(), 1) << i;
            }
        }
    }
    setPipelineThreadCount(0);
}

TEST(ParallelFor, RethrowsABandsFailureAfterTheOthersFinish) {
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> failedBand{0};
    EXPECT_THROW(parallelFor(1000, 10,
                             [&](std::size_t begin, std::size_t end) {
                                 // Bands do not overlap, so exactly one contains index 500 and
                                 // exactly one throws, however the range is cut.
                                 if (begin <= 500 && 500 < end) {
                                     failedBand = end - begin;
                                     throw std::runtime_error("band failed");
                                 }
                                 done += end - begin;
                             }),
                 std::runtime_error);
    // The sum reaches 1000 only if the other bands had run to their end before the exception came
    // out. Were the failing band 10 long, done would have to be 990.
    EXPECT_EQ(done.load() + failedBand.load(), 1000u);
}

// Callers on several threads, with calls nested inside bands, all complete.
TEST(ParallelFor, ServesConcurrentAndNestedCallers) {
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                parallelFor(64, 1, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) {
                        // Called from inside a band, so a thread already busy with one call has to
                        // get a second one finished; an implementation that merely waited for a
                        // free worker could hang here.
                        parallelFor(10, 1, [&](std::size_t b, std::size_t e) { total += static_cast<long>(e - b); });
                    }
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(total.load(), 4L * 20 * 64 * 10);
}

TEST(CpuCount, CpuMaxGivesItsQuotaInWholeCpusRoundedUp) {
    struct Case {
        const char* text;
        std::optional<int> cpus;
    };
    // The text is quota, then period: 150000 / 100000 is 1.5 and gives 2, while half a CPU still
    // gives 1. "max", a quota of zero or less, a missing period or text that is no number all mean
    // that no quota applies.
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, {"150000 100000\n", 2},   {"50000 100000", 1},
        {"100000 100000", 1},           {"1600000 100000", 16},    {"", std::nullopt},
        {"abc 100000", std::nullopt},   {"0 100000", std::nullopt}, {"150000", std::nullopt},
        {"-5 100000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cpuQuotaOf(c.text), c.cpus) << '"' << c.text << '"';
}

// Pins the calling thread to its first `count` allowed CPUs for the test's
// length, so that the affinity mask is known; restores the mask afterwards.
class PinnedThread {
public:
    // Takes the lowest-numbered CPUs of the current mask. Check pinned() before relying on the
    // count.
    explicit PinnedThread(int count) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        // With too few CPUs the && stops before the mask is set, so a failed pin leaves the thread
        // as it was.
        pinned_ = CPU_COUNT(&pinned) == count && sched_setaffinity(0, sizeof pinned, &pinned) == 0;
    }
    // Runs after a failed pin as well, where it sets the mask the thread already has.
    ~PinnedThread() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool pinned() const { return pinned_; }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

TEST(CpuCount, TheAffinityMaskIsCappedByTheTightestQuotaUpToTheRoot) {
    // Must stay alive for the whole test: the expected values assume a mask of exactly 3 CPUs.
    const PinnedThread pin(3);
    if (!pin.pinned()) GTEST_SKIP() << "fewer than 3 CPUs to pin to";

    // A cgroup v2 tree of its own: the process in /outer/inner, quotas set on either level.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corvane-cgroup-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "outer" / "inner");
    const auto write = [](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
    // The form of /proc/self/cgroup under cgroup v2: the path after "0::" is relative to the
    // tree's root, which is passed as the second source.
    write(root / "self", "0::/outer/inner\n");
    const ProcessSources sources{(root / "self").string(), root.string()};

    struct Case {
        const char* name;
        const char* outer;  // nullptr: no cpu.max file at that level
        const char* inner;
        int expected;
    };
    // Each result is the smallest of the mask and the quotas on the way up. In "the tighter of
    // two" the outer 2.5 rounds up to 3 and the inner is 2, so 2 wins; a quota of 8 cannot raise
    // the mask's 3.
    const Case cases[] = {
        {"no quota anywhere", nullptr, nullptr, 3},
        {"no quota set", "max 100000", "max 100000", 3},
        {"the group's own quota", nullptr, "150000 100000", 2},
        {"a quota above the group", "100000 100000", "max 100000", 1},
        {"the tighter of two", "250000 100000", "200000 100000", 2},
        {"a quota above the mask", "800000 100000", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [dir, text] : {std::pair{root / "outer", c.outer}, std::pair{root / "outer" / "inner", c.inner}}) {
            // The tree is shared by the cases, so the previous case's file has to go before a
            // level counts as having none.
            std::filesystem::remove(dir / "cpu.max");
            if (text) write(dir / "cpu.max", text);
        }
        EXPECT_EQ(usableCpuCount(sources), c.expected);
    }
    EXPECT_EQ(usableCpuCount(ProcessSources{(root / "missing").string(), root.string()}), 3) << "no cgroup file: the mask alone";
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace corvane
