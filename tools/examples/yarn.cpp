#include "yarn.h"

#include "hash.h"
#include "maths.h"
#include "noise.h"
#include "twill_weave.h"

#include <cmath>

namespace corvane::examples {
namespace {

constexpr double kBulge = 0.5;  // height of the round thread cross-section

// Noise along one thread; periodic in the image size.
double alongNoise(double along, int size, int period, int octaves, std::uint64_t seed) {
  return fbmValue(along / size, 0.0, {period, 1, octaves, 0.5}, seed);
}

}  // namespace

YarnFamily::YarnFamily(int size, int threads, bool isWarp, const Style& style, std::uint64_t seed)
    : size_(size), threads_(threads), isWarp_(isWarp), pitch_(static_cast<double>(size) / threads),
      style_(style), seed_(seed) {}

bool YarnFamily::sample(long long thread, double along, double across, Surface& out) const {
  const int id = wrapIndex(thread, threads_);
  const std::uint64_t threadSeed = hashOf(seed_, id);

  // Threads never lie perfectly straight or evenly thick; slubs are the thick spots of spun yarn.
  const double centre = (thread + 0.5) * pitch_ + 0.09 * pitch_ * alongNoise(along, size_, 6, 3, subSeed(threadSeed, 1));
  const double slub = alongNoise(along, size_, 24, 3, subSeed(threadSeed, 2));
  const double halfWidth = 0.5 * pitch_ * (style_.width + 0.04 * hashSigned(threadSeed, 3) + 0.10 * slub);
  const double offset = across - centre;
  const double a = offset / halfWidth;
  if (a <= -1.0 || a >= 1.0) return false;
  const double cross = std::sqrt(1.0 - a * a);

  // Up over the crossing threads it floats across, down under the ones it is tied beneath.
  const double position = along / pitch_ - 0.5;
  const double before = std::floor(position);
  const auto k = static_cast<long long>(before);
  const auto over = [&](long long crossing) {
    const bool warpOnTop = isWarp_ ? TwillWeave::warpOver(thread, crossing) : TwillWeave::warpOver(crossing, thread);
    // Each crossing is pulled a little tighter or looser than the next.
    const double tension = 0.85 + 0.3 * hashUnit(threadSeed, 8, wrapIndex(crossing, threads_));
    return (warpOnTop == isWarp_ ? 1.0 : -1.0) * tension;
  };
  const double lift = lerp(over(k), over(k + 1), smoothstep(0.1, 0.9, position - before));

  // Fibres follow the twist: long streaks slanted against the axis. The slant times the
  // image size is a whole number of noise cells, so the streaks wrap with the image.
  const double q = offset + style_.twistSlope * along;
  const int qPeriod = static_cast<int>(std::abs(style_.twistSlope) * size_ / 1.5 + 0.5);
  const double qCells = q * qPeriod / (std::abs(style_.twistSlope) * size_);
  const int alongPeriod = size_ / 12;
  const double alongCells = along * alongPeriod / size_;
  const std::uint64_t fibreSeed = subSeed(threadSeed, 4);
  const double fibre = 0.65 * valueNoise(qCells, alongCells, qPeriod, alongPeriod, fibreSeed) +
                       0.35 * valueNoise(2.0 * qCells, 2.0 * alongCells, 2 * qPeriod, 2 * alongPeriod, subSeed(fibreSeed, 1));
  const double twist = wave(q * (qPeriod / 4) / (std::abs(style_.twistSlope) * size_));

  out.top = style_.lift * lift + kBulge * cross * (0.92 + 0.08 * twist) + 0.02 * fibre;

  // Dye takes unevenly: each thread has its own shade, drifting slowly along its length.
  const double shade = clamp01(0.5 + 0.35 * hashSigned(threadSeed, 5) + 0.6 * alongNoise(along, size_, 8, 3, subSeed(threadSeed, 6)));
  Rgb colour = mix(style_.dark, style_.light, shade);
  // Long pale streaks where the dye sits only on the outside of the yarn and has worn through.
  const int streakPeriod = size_ / 40;
  const double streak = valueNoise(offset / (0.16 * pitch_), along * streakPeriod / size_, 64, streakPeriod, subSeed(threadSeed, 7));
  colour = mix(colour, style_.fibre, style_.fibreShare * smoothstep(0.25, 0.95, streak));
  colour = mix(colour, style_.fibre, 0.5 * style_.fibreShare * smoothstep(0.2, 0.9, fibre));
  colour = colour * (1.0 - 0.15 * smoothstep(-0.05, -0.7, fibre));
  // The flanks of a round thread, and the stretches where it dives down, catch less light.
  out.colour = colour * (0.70 + 0.30 * cross) * (0.80 + 0.10 * (lift + 1.0)) * (0.95 + 0.05 * twist);
  return true;
}

}  // namespace corvane::examples
