#pragma once

#include <cstdint>

namespace corvane::examples {

// SplitMix64 finaliser. Pure integer arithmetic, so every compiler and machine
// produces the same stream; the standard distributions do not promise that.
constexpr std::uint64_t mixBits(std::uint64_t v) {
  v += 0x9E3779B97F4A7C15ull;
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

constexpr std::uint64_t hashOf(std::uint64_t seed, std::int64_t a, std::int64_t b = 0) {
  return mixBits(mixBits(seed ^ static_cast<std::uint64_t>(a)) ^ static_cast<std::uint64_t>(b));
}

// The top 53 bits fit a double exactly, so the value is the same everywhere.
constexpr double unitOf(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

constexpr double hashUnit(std::uint64_t seed, std::int64_t a, std::int64_t b = 0) {
  return unitOf(hashOf(seed, a, b));
}

constexpr double hashSigned(std::uint64_t seed, std::int64_t a, std::int64_t b = 0) {
  return 2.0 * hashUnit(seed, a, b) - 1.0;
}

// Derives independent seeds for the separate layers of one texture.
constexpr std::uint64_t subSeed(std::uint64_t seed, std::uint64_t layer) {
  return mixBits(seed ^ mixBits(layer));
}

// Sequential generator for things drawn in order, such as erosion droplets.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return mixBits(state_);
  }
  double unit() { return unitOf(next()); }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
  std::uint64_t state_;
};

}  // namespace corvane::examples
