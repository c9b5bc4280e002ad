/*
 * Checks that bakes stop when their token is cancelled and are unchanged when it isn't.
 * BakeGenerations hands out tokens, and each new one cancels the one before it. A token reaches
 * the work in two ways: as the last argument of bakeMap, which then returns an optional, or
 * through a CancelScope, which parallelFor obeys by throwing BakeCancelled.
 */
#include "pipeline/cancel.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "tests/support/random_inputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace corvane {
namespace {

bool sameResult(const BakeResult& a, const BakeResult& b) {
    return a.width() == b.width() && a.height() == b.height() && a.field() == b.field() && a.rgba() == b.rgba();
}

TEST(CancelToken, OnlyTheLatestGenerationStandsAndADefaultTokenNeverCancels) {
    BakeGenerations generations;
    const CancelToken first = generations.next();
    EXPECT_FALSE(first.cancelled());
    const CancelToken second = generations.next();
    EXPECT_TRUE(first.cancelled());
    EXPECT_FALSE(second.cancelled());
    generations.cancelAll();
    EXPECT_TRUE(second.cancelled());
    EXPECT_FALSE(CancelToken().cancelled());
}

TEST(CancellableBake, GivesThePlainResultUnlessCancelledAndNothingOnceCancelled) {
    const int w = 96, h = 64;
    const Bytes pixels(fixtures::photoLikeImage(w, h, 7));
    for (MapKind kind : kAllMapKinds) {
        const MapSettings settings = MapSettings::defaults(kind);
        BakeGenerations generations;
        const CancelToken live = generations.next();
        const auto baked = bakeMap(kind, pixels.view(), w, h, settings, live);
        ASSERT_TRUE(baked.has_value()) << label(kind);
        EXPECT_TRUE(sameResult(*baked, bakeMap(kind, pixels.view(), w, h, settings))) << label(kind);

        // Only the side effect matters: drawing another token makes live stale, so the same call
        // that just succeeded must now return an empty optional.
        generations.next();
        EXPECT_FALSE(bakeMap(kind, pixels.view(), w, h, settings, live).has_value()) << label(kind);
    }
}

// A cancel that lands while bands run: the bands already begun finish, no
// other band begins, and nothing is still running once parallelFor has raised.
TEST(CancellableBake, ParallelWorkStopsBetweenBandsAndLeavesNothingRunning) {
    // One thread is tried as well, because cancelling must also stop a loop that has no other
    // workers.
    for (int threads : {4, 1}) {
        setPipelineThreadCount(threads);
        BakeGenerations generations;
        const CancelToken token = generations.next();
        std::atomic<int> running{0};
        std::atomic<int> begun{0};
        constexpr std::size_t kBands = 400;
        // parallelFor takes no token argument; the scope is what ties this one to the calls made
        // below on this thread.
        const CancelScope scope(token);
        EXPECT_THROW(parallelFor(kBands, 1,
                                 [&](std::size_t begin, std::size_t end) {
                                     ++running;
                                     begun += static_cast<int>(end - begin);
                                     // The cancel comes from inside a band, so it lands in
                                     // mid-loop; with several threads more than one band may
                                     // repeat it, which changes nothing.
                                     if (begun.load() >= 3) generations.cancelAll();
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     --running;
                                 }),
                     BakeCancelled)
            << threads << " threads";
        // The bands capture these locals by reference, so one still running after the throw could
        // write to variables that no longer exist.
        EXPECT_EQ(running.load(), 0) << threads << " threads";
        // The bound is loose, 200 of 400, since bands already in flight when the third item is
        // counted still finish.
        EXPECT_LT(begun.load(), static_cast<int>(kBands) / 2) << threads << " threads";
        // Work started outside the scope is not affected.
        std::atomic<std::size_t> visited{0};
        // The scope above is still alive on the test thread, so the unaffected loop has to start
        // from a new one; join makes the count final before it is read.
        std::thread([&] { parallelFor(kBands, 1, [&](std::size_t b, std::size_t e) { visited += e - b; }); }).join();
        EXPECT_EQ(visited.load(), kBands);
    }
    setPipelineThreadCount(0);
}

}  // namespace
}  // namespace corvane
