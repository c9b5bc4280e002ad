#pragma once

// Sources for the steps before a bake: textures that tile, and photo-like
// ones that do not (a tiling texture cropped off its period, with light
// falling across it).

#include "pipeline/map_pipeline.h"

#include <cstdint>
#include <vector>

namespace corvane::test {

/// A stone-like colour texture that tiles with period `width` × `height`:
/// value noise of two octaves on a lattice that wraps, in warm greys.
/// Opaque premultiplied RGBA8.
SourcePixels tilingTexture(int width, int height, std::uint32_t seed);

/// The texture of period periodWidth × periodHeight, cropped to width ×
/// height from (offsetX, offsetY), so that it does not tile, and lit by a
/// gradient from 55 % at the top left to 100 % at the bottom right.
SourcePixels offGridPhoto(int width, int height, int periodWidth, int periodHeight, int offsetX, int offsetY, std::uint32_t seed);

/// A source at 16 bits per channel: `words` (RGBA16, premultiplied) and
/// their bytes, each word's round(v / 257).
SourcePixels sixteenBitSource(std::vector<std::uint16_t> words, int width, int height);

}  // namespace corvane::test
