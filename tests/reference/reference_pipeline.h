#pragma once

// A plain, single-threaded transcription of the bake computations, kept as the
// yardstick that the fast pipeline is compared against bit for bit. Every loop
// runs in the documented order, arithmetic is 64-bit, and a value becomes the
// nearest 32-bit float only when it is stored. Nothing here is clever on
// purpose: anyone should be able to check it line by line against the maths.
//
// Buffers are read with bounds checks, so a too-short input raises
// std::out_of_range. A negative size, or a radius that cannot be rounded to a
// 32-bit integer, raises std::invalid_argument rather than reaching undefined
// behaviour. Results are only meaningful for finite settings.

#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvane::reference {

/// ((R × 0.2126 + G × 0.7152) + B × 0.0722) / 255 per pixel, or one minus it.
std::vector<float> luminance(const std::vector<std::uint8_t>& rgba, int width, int height, bool invert);

/// ((R × 0.2126 + G × 0.7152) + B × 0.0722) / 65535 per pixel of an RGBA16
/// buffer, or one minus it.
std::vector<float> luminance(const std::vector<std::uint16_t>& rgba, int width, int height, bool invert);

/// Box blur of 2r + 1 samples per axis, horizontal pass then vertical. When r
/// rounds below 1 this returns a copy of the input (the fast pipeline returns
/// the array itself; identity is checked there).
std::vector<float> blurField(const std::vector<float>& field, int width, int height, bool wrap, double radius);

/// Black/white points, midtone gamma, detail scale and contrast.
std::vector<float> shapeLevels(const std::vector<float>& field, const MapSettings& s);

/// shapeLevels(blurField(luminance(invertHeight), seamless, blurRadius)).
std::vector<float> heightFromPixels(const std::vector<std::uint8_t>& rgba, int width, int height, const MapSettings& s);

/// Tangent-space normal map as RGBA8; neighbours always wrap.
std::vector<std::uint8_t> normalFromHeight(const std::vector<float>& field, int width, int height, bool directXGreen,
                                           double slopeStrength);

/// Horizon-search occlusion over 12 directions, or with referenceQuality
/// the exact horizons over 64 azimuths by a plain scan of every sample.
std::vector<float> ambientOcclusion(const std::vector<float>& field, int width, int height, const MapSettings& s);

/// 0.5 − ((blurred − shaped) × heightStrength) × 4, clamped.
std::vector<float> cavityFromHeight(const std::vector<float>& shaped, const std::vector<float>& blurred,
                                    const MapSettings& s);

/// (b − 0.5) × contrast + 0.5 with b = shaped or 1 − shaped, clamped.
std::vector<float> roughnessFromHeight(const std::vector<float>& shaped, const MapSettings& s);

/// Grey RGBA8, alpha 255.
std::vector<std::uint8_t> fieldToGray(const std::vector<float>& field);

/// 64 bins in percent of the fullest, sampling every fourth pixel in memory order.
std::array<int, 64> histogram(const std::vector<std::uint8_t>& rgba);

struct Result {
    std::vector<float> field;
    std::vector<std::uint8_t> rgba;  ///< the normal map only
    bool hasRgba = false;
};

/// The chain of `kind`, as a bake runs it.
Result bakeMap(MapKind kind, const std::vector<std::uint8_t>& rgba, int width, int height, const MapSettings& s);
/// The same from an RGBA16 source: only the luminance differs.
Result bakeMap(MapKind kind, const std::vector<std::uint16_t>& rgba, int width, int height, const MapSettings& s);

struct Sample {
    int dx;
    int dy;
    double dist;
};

/// The occlusion's kept sample offsets for each of the 12 directions, in the
/// order they were found.
std::array<std::vector<Sample>, 12> occlusionSamples(double searchRadius);

}  // namespace corvane::reference
