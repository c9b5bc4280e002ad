#pragma once

// The photo-like sources the benchmarks bake, each made once per process.

#include <cstdint>
#include <vector>

namespace corvane::bench {

/// A size × size photo-like RGBA8 image. Sources up to 4096² come straight
/// from the test generator; larger ones are tiled (see tiledPhotoLikeImage),
/// as generating them pixel by pixel would take minutes.
const std::vector<std::uint8_t>& photoSource(int size);

/// A photo-like image of tile × tile pixels repeated over width × height, each
/// repeat cyclically shifted by its own offset so that no two neighbours match.
std::vector<std::uint8_t> tiledPhotoLikeImage(int width, int height, int tile, std::uint64_t seed);

}  // namespace corvane::bench
