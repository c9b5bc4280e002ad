#pragma once

// Deterministic random images, fields and settings for tests and benchmarks.

#include "pipeline/map_settings.h"

#include <cstdint>
#include <random>
#include <vector>

namespace corvane::fixtures {

/// Uniformly random bytes, alpha included: the roughest input there is.
std::vector<std::uint8_t> noiseImage(int width, int height, std::uint64_t seed);

/// A smooth, photo-like colour image: layered value noise with grain, so that
/// slopes, plateaus and crevices all occur as in real textures.
std::vector<std::uint8_t> photoLikeImage(int width, int height, std::uint64_t seed);

/// Random values, mostly in [0, 1] but with some outside it.
std::vector<float> randomField(std::size_t count, std::mt19937_64& rng);

/// Every number drawn around and beyond the panel's range, truth values at random,
/// and the exponents with their own power rules chosen often.
MapSettings randomSettings(std::mt19937_64& rng);

}  // namespace corvane::fixtures
