#pragma once

// A Monte-Carlo yardstick for the occlusion of a height field, independent of
// any horizon search: rays leave a pixel in cosine-distributed directions and
// march over the bilinear surface until they pass under it or leave the
// search radius. Slow on purpose; for small fields and a few pixels.

#include "pipeline/map_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::fixtures {

/// A pixel of a field.
struct Pixel {
    int x;
    int y;
};

/// The cosine-weighted fraction of rays from each pixel that the surface
/// stops within the search radius: heights scaled by K = (heightStrength ×
/// searchRadius) × 1.5 as the occlusion has it, edges wrapped or clamped by
/// `seamless`. The rays are stratified, `azimuths` × `elevations` of them,
/// each jittered by a generator seeded with `seed`; the march steps a
/// quarter pixel.
std::vector<double> rayMarchedOccludedFraction(const std::vector<float>& field, int width, int height,
                                               const MapSettings& settings, const std::vector<Pixel>& pixels,
                                               int azimuths, int elevations, std::uint64_t seed);

/// Every `stride`th pixel in each axis, starting at `offset`.
std::vector<Pixel> pixelGrid(int width, int height, int stride, int offset);

/// A named height field for the occlusion's error table, tileable.
struct OcclusionField {
    std::string name;
    int width;
    int height;
    std::vector<float> values;
};

/// Horizontal grooves (two rows of 0.6 in every eight, 1 elsewhere), bricks
/// (16 × 8 with two-pixel mortar at 0.6, staggered rows), fractal terrain
/// (sines of integer frequencies with amplitudes falling as 1/f) and a
/// single spike (one pixel at 1 on 0), each 48 × 48.
std::vector<OcclusionField> occlusionErrorFields();

/// The field turned a quarter turn clockwise: width and height swap.
std::vector<float> turnedClockwise(const std::vector<float>& field, int width, int height);

}  // namespace corvane::fixtures
