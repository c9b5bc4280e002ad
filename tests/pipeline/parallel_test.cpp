#include "pipeline/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(ParallelFor, VisitsEveryIndexExactlyOnce) {
    for (int threads : {1, 3, 0}) {
        setPipelineThreadCount(threads);
        for (std::size_t count : {0u, 1u, 7u, 1000u, 100003u}) {
            for (std::size_t grain : {1u, 64u, 5000u}) {
                std::vector<std::atomic<int>> visits(count);
                parallelFor(count, grain, [&](std::size_t begin, std::size_t end) {
                    EXPECT_LE(begin, end);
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
                                 if (begin <= 500 && 500 < end) {
                                     failedBand = end - begin;
                                     throw std::runtime_error("band failed");
                                 }
                                 done += end - begin;
                             }),
                 std::runtime_error);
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
                        parallelFor(10, 1, [&](std::size_t b, std::size_t e) { total += static_cast<long>(e - b); });
                    }
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(total.load(), 4L * 20 * 64 * 10);
}

}  // namespace
}  // namespace corvane
