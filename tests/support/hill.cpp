/*
 * Draws a round grey hill as RGBA bytes, gives the pixel halfway down a chosen flank, and turns a
 * normal map's pixel into a direction that can be checked there.
 */
#include "tests/support/hill.h"

#include <algorithm>
#include <cmath>

namespace corvane::fixtures {

std::vector<std::uint8_t> hillImage(int size) {
    std::vector<std::uint8_t> rgba(4 * static_cast<std::size_t>(size) * size);
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - centre, y - centre) / radius;
            // Capping r at 1 holds everything outside the circle at cos π, hence black; uncapped,
            // the cosine would rise again towards the corners.
            const double height = 0.5 + 0.5 * std::cos(3.141592653589793 * std::min(r, 1.0));
            const auto level = static_cast<std::uint8_t>(std::lround(255 * height));
            std::uint8_t* px = rgba.data() + 4 * (static_cast<std::size_t>(y) * size + x);
            px[0] = px[1] = px[2] = level;
            px[3] = 255;
        }
    }
    return rgba;
}

Texel hillFlank(int size, Side towards) {
    const int middle = size / 2;
    const int near = size / 4;
    // Mirrors `near` about the centre: for size 64 they are 16 and 47, which add up to size - 1.
    const int far = size - 1 - size / 4;
    switch (towards) {
        case Side::top: return {middle, near};
        case Side::bottom: return {middle, far};
        case Side::left: return {near, middle};
        case Side::right: return {far, middle};
    }
    return {middle, middle};
}

Facing readNormal(const std::uint8_t* pixel, bool directXStyle) {
    // Maps 0 to -1 and 255 to 1; no byte gives exactly 0, as 128 comes to about 0.004.
    const auto component = [](std::uint8_t c) { return c / 255.0 * 2 - 1; };
    const double green = component(pixel[1]);
    return {component(pixel[0]), directXStyle ? -green : green, component(pixel[2])};
}

}  // namespace corvane::fixtures
