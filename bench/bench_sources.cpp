/*
 * Makes the benchmark input images and keeps each one until the process ends. A request first
 * looks in a map keyed by side length; on a miss the image is generated whole or assembled from
 * one generated tile, then stored and handed out by reference.
 */
#include "bench/bench_sources.h"

#include "tests/support/random_inputs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace corvane::bench {

namespace {

constexpr std::uint64_t kSeed = 20240611;
constexpr int kLargestGenerated = 4096;
constexpr int kTile = 1024;

// Scrambles 64 bits so that close inputs, such as neighbouring tile indices, give unrelated
// outputs. The arithmetic is unsigned, so overflow simply wraps.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

std::vector<std::uint8_t> tiledPhotoLikeImage(int width, int height, int tile, std::uint64_t seed) {
    const std::vector<std::uint8_t> base = fixtures::photoLikeImage(tile, tile, seed);
    const std::size_t rowBytes = static_cast<std::size_t>(tile) * 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* outRow = out.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x0 = 0; x0 < width; x0 += tile) {
            // The tile's row index fills the high half and its column the low one, so tiles (0, 1)
            // and (1, 0) hash differently. All rows of one tile share y / tile and thus the same
            // shift.
            const std::uint64_t h = mix(seed ^ mix((static_cast<std::uint64_t>(y / tile) << 32) | static_cast<std::uint32_t>(x0 / tile)));
            const int shiftX = static_cast<int>(h % static_cast<std::uint64_t>(tile));
            const int shiftY = static_cast<int>((h >> 32) % static_cast<std::uint64_t>(tile));
            const std::uint8_t* baseRow = base.data() + static_cast<std::size_t>((y % tile + shiftY) % tile) * rowBytes;
            // The shifted row is the tail of the base row from shiftX, then its head.
            const std::size_t length = static_cast<std::size_t>(std::min(tile, width - x0)) * 4;
            // With tile 1024 and shiftX 1000, a full row takes 24 pixels (96 bytes) from the base
            // row's end, then 1000 from its start. A cut-off last column of 10 pixels fits in the
            // tail, and the second copy is empty.
            const std::size_t tail = std::min(length, rowBytes - static_cast<std::size_t>(shiftX) * 4);
            std::uint8_t* dst = outRow + static_cast<std::size_t>(x0) * 4;
            std::memcpy(dst, baseRow + static_cast<std::size_t>(shiftX) * 4, tail);
            std::memcpy(dst + tail, baseRow, length - tail);
        }
    }
    return out;
}

const std::vector<std::uint8_t>& photoSource(int size) {
    // Benchmarks run one after another on the main thread, so no lock is needed.
    static std::map<int, std::vector<std::uint8_t>> sources;
    auto found = sources.find(size);
    if (found != sources.end()) return found->second;

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> image = size <= kLargestGenerated ? fixtures::photoLikeImage(size, size, kSeed)
                                                                : tiledPhotoLikeImage(size, size, kTile, kSeed);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "(made the %d × %d source in %.1f s)\n", size, size, took.count());
    // Map nodes never move, so references returned earlier stay valid when another size is added.
    return sources.emplace(size, std::move(image)).first->second;
}

}  // namespace corvane::bench
