#pragma once

// A grey hill, and a normal map read the way renderers read one: fixtures
// that pin which way a baked surface faces without repeating the formula.

#include <cstdint>
#include <vector>

namespace corvane::fixtures {

/// An opaque grey square of `size` × `size`: white at the centre, falling as
/// a raised cosine to black at the inscribed circle and black outside it.
/// Rows from the top. Its flanks are steepest halfway out.
std::vector<std::uint8_t> hillImage(int size);

/// Where the flank halfway out lies on the side of the hill facing `towards`.
enum class Side { top, bottom, left, right };
struct Texel {
    int x;
    int y;
};
Texel hillFlank(int size, Side towards);

/// A direction in the image's own terms: x towards its right edge, y towards
/// its top edge, z out of the surface.
struct Facing {
    double x;
    double y;
    double z;
};

/// The surface direction a tangent-space normal map's pixel (R, G, B) stands
/// for: OpenGL style has green rising towards the top of the image, DirectX
/// style towards the bottom.
Facing readNormal(const std::uint8_t* pixel, bool directXStyle);

}  // namespace corvane::fixtures
