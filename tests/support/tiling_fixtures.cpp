/*
 * Computes source images from their arguments alone, so equal arguments give equal bytes. A
 * texture pixel is worked out by itself: its position is folded into the period, two layers of
 * lattice noise give a brightness, and that is tinted, lit if asked and rounded to 8 bits. The
 * tiling and the cropped texture share this path and differ in period, offset and light. The
 * 16-bit source takes the caller's words instead.
 */
#include "tests/support/tiling_fixtures.h"

#include <algorithm>
#include <cmath>

namespace corvane::test {

namespace {

// A hash stands in for a random generator, so the order in which pixels are drawn does not matter.
// Unsigned overflow wraps, and the low 16 bits over 65535 give 0 to 1 inclusive.
double lattice(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

// Value noise with `cells` lattice cells across each period, wrapping there.
double noise(double u, double v, int cellsX, int cellsY, std::uint32_t seed) {
    const double x = u * cellsX;
    const double y = v * cellsY;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double fx = smooth(x - x0);
    const double fy = smooth(y - y0);
    // With 8 cells, index 8 folds to 0 and -1 to 7, so the last cell blends into the first without
    // a seam.
    const auto at = [&](int i, int j) { return lattice(((i % cellsX) + cellsX) % cellsX, ((j % cellsY) + cellsY) % cellsY, seed); };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// The texture's brightness at (x, y) of a period pw × ph.
double stone(int x, int y, int pw, int ph, std::uint32_t seed) {
    const double u = static_cast<double>(((x % pw) + pw) % pw) / pw;
    const double v = static_cast<double>(((y % ph) + ph) % ph) / ph;
    const int cx = std::max(2, pw / 8);
    const int cy = std::max(2, ph / 8);
    // The weights sum to 1, which keeps the result within 0 to 1. A period of 256 gets 32 and 128
    // cells.
    return 0.65 * noise(u, v, cx, cy, seed) + 0.35 * noise(u, v, 4 * cx, 4 * cy, seed + 1);
}

SourcePixels texture(int width, int height, int pw, int ph, int ox, int oy, bool lit, std::uint32_t seed) {
    ArrayBuilder<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double value = stone(x + ox, y + oy, pw, ph, seed);
            const double light = lit ? 0.55 + 0.45 * (static_cast<double>(x) / width + static_cast<double>(y) / height) / 2 : 1.0;
            const double tints[3] = {1.0, 0.9, 0.75};
            std::uint8_t* pixel = bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp((0.15 + 0.8 * value) * tints[c] * light, 0.0, 1.0) * 255));
            pixel[3] = 255;
        }
    }
    return {std::move(bytes).finish(), {}, width, height};
}

}  // namespace

SourcePixels tilingTexture(int width, int height, std::uint32_t seed) { return texture(width, height, width, height, 0, 0, false, seed); }

SourcePixels offGridPhoto(int width, int height, int periodWidth, int periodHeight, int offsetX, int offsetY, std::uint32_t seed) {
    return texture(width, height, periodWidth, periodHeight, offsetX, offsetY, true, seed);
}

SourcePixels sixteenBitSource(std::vector<std::uint16_t> words, int width, int height) {
    std::vector<std::uint8_t> bytes(words.size());
    // Adding 128 before the division rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives
    // 255.
    for (std::size_t i = 0; i < words.size(); ++i) bytes[i] = static_cast<std::uint8_t>((words[i] + 128u) / 257u);
    return {Bytes(bytes), Words(words), width, height};
}

}  // namespace corvane::test
