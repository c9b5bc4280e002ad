/*
 * Colour arithmetic on each channel separately, without clamping: results may leave 0 .. 1, and
 * mix extrapolates when t does.
 */
#pragma once

namespace corvane::examples {

struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

constexpr Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
constexpr Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
constexpr Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
constexpr Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

// t = 0 gives a, t = 1 gives b.
constexpr Rgb mix(Rgb a, Rgb b, double t) { return a + (b - a) * t; }

}  // namespace corvane::examples
