/*
 * Turns seeds into repeatable images, number fields and settings. noiseImage takes consecutive
 * outputs of a generator, while photoLikeImage hashes each pixel's coordinates with the seed and
 * needs no generator. randomField and randomSettings draw through uniform and coin from the
 * caller's generator and advance it, so their results depend on every earlier draw. Adding,
 * dropping or reordering a draw therefore changes all that follows for the same seed.
 */
#include "tests/support/random_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane::fixtures {

namespace {

double uniform(std::mt19937_64& rng, double lo, double hi) {
    // Not std::uniform_real_distribution: its output differs between standard libraries.
    const double unit = static_cast<double>(rng() >> 11) * 0x1p-53;
    // The shift leaves 53 bits, as many as a double holds exactly, so `unit` can be 0 but never 1.
    return lo + (hi - lo) * unit;
}

bool coin(std::mt19937_64& rng, double chance = 0.5) { return uniform(rng, 0, 1) < chance; }

// The splitmix64 mixing step, which spreads neighbouring inputs far apart; it relies on unsigned
// overflow wrapping.
std::uint64_t hash(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

double lattice(std::int64_t x, std::int64_t y, std::uint64_t seed) {
    // Hashes the coordinates first and mixes in the seed afterwards, so a grid point has one fixed
    // value per seed. Negative coordinates wrap to unsigned.
    const auto h = hash(seed ^ hash(static_cast<std::uint64_t>(x) * 0x632BE59BD9B4E019ULL + static_cast<std::uint64_t>(y)));
    return static_cast<double>(h >> 11) * 0x1p-53;
}

double valueNoise(double x, double y, std::uint64_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const double tx = x - fx;
    const double ty = y - fy;
    // Smoothstep weights are flat at 0 and 1, so slopes do not break at cell borders: t = 0.25
    // gives 0.0625 × 2.5 = 0.15625.
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, seed);
    const double b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed);
    const double d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace

std::vector<std::uint8_t> noiseImage(int width, int height, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (auto& byte : out) byte = static_cast<std::uint8_t>(rng() >> 56);
    return out;
}

std::vector<std::uint8_t> photoLikeImage(int width, int height, std::uint64_t seed) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = 0;
            double amplitude = 0.5;
            double scale = 1.0 / 64;
            // Cells shrink from 64 pixels to 4 while amplitudes fall from 0.5 to 0.03125. The
            // amplitudes add up to 0.96875, so v stays within [0, 1) and only the grain, at most
            // 0.04 either way, can push it out.
            for (int octave = 0; octave < 5; ++octave) {
                v += amplitude * valueNoise(x * scale, y * scale, seed + static_cast<std::uint64_t>(octave));
                amplitude *= 0.5;
                scale *= 2;
            }
            const double grain = (lattice(x, y, seed ^ 0xABCDEF) - 0.5) * 0.08;
            const double base = std::clamp(v + grain, 0.0, 1.0);
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            // Red alone is scaled up, so it alone needs a second clamp: a base of 0.95 would give
            // 1.045.
            out[i] = static_cast<std::uint8_t>(std::lround(255 * std::clamp(base * 1.1, 0.0, 1.0)));
            out[i + 1] = static_cast<std::uint8_t>(std::lround(255 * base * 0.9));
            out[i + 2] = static_cast<std::uint8_t>(std::lround(255 * base * 0.7));
            out[i + 3] = 255;
        }
    }
    return out;
}

std::vector<float> randomField(std::size_t count, std::mt19937_64& rng) {
    std::vector<float> out(count);
    // A tenth of the values come from the wider range, half of which lies outside [0, 1], so about
    // one in twenty does too.
    for (float& v : out) v = static_cast<float>(coin(rng, 0.9) ? uniform(rng, 0, 1) : uniform(rng, -0.5, 1.5));
    return out;
}

MapSettings randomSettings(std::mt19937_64& rng) {
    MapSettings s;
    for (const SettingField& field : settingFields()) {
        if (!field.isNumber()) {
            // The member pointer's type has to agree with isNumber(), as std::get throws on the
            // other alternative.
            s.*std::get<bool MapSettings::*>(field.member) = coin(rng);
            continue;
        }
        // A panel from 0 to 2 has a span of 2 and widens to -2 to 4.
        const double span = field.panelMax - field.panelMin;
        // Mostly the panel's range, sometimes well beyond it on either side.
        const double value = coin(rng, 0.75) ? uniform(rng, field.panelMin, field.panelMax)
                                             : uniform(rng, field.panelMin - span, field.panelMax + span);
        s.*std::get<double MapSettings::*>(field.member) = value;
    }
    // Gammas whose exponent has a rule of its own (1, 2, 3, 0.5), and a neutral contrast.
    constexpr std::array<double, 6> specialGammas{1.0, 0.5, 1.0 / 3.0, 2.0, 0.0, -1.0};
    // These overrides come after the loop so that they replace what it drew. The index is drawn
    // only when the coin allows it.
    if (coin(rng, 0.5)) s.midtoneGamma = specialGammas[rng() % specialGammas.size()];
    if (coin(rng, 0.3)) s.contrast = 1.0;
    if (coin(rng, 0.2)) s.blackPoint = s.whitePoint;  // closed range
    return s;
}

}  // namespace corvane::fixtures
