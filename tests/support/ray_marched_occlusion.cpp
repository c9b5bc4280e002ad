/*
 * Estimates by brute force how much of the directions above a height field's pixel is blocked, and
 * supplies fields and pixels to try it on. rayMarchedOccludedFraction sends a fixed number of
 * jittered rays from each pixel and marches them over heights that bilinear interpolates and edge
 * wraps or clamps. occlusionErrorFields and pixelGrid make suitable inputs, and turnedClockwise
 * rotates a field. One generator serves all pixels in turn, so a pixel's rays depend on its place
 * in the list.
 */
#include "tests/support/ray_marched_occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace corvane::fixtures {

namespace {

constexpr double kPi = 3.141592653589793;

long long edge(long long c, long long n, bool wrap) {
    if (wrap) {
        // A C++ remainder takes the sign of the dividend: -1 % 48 is -1, which becomes 47.
        const long long r = c % n;
        return r < 0 ? r + n : r;
    }
    return c < 0 ? 0 : (c >= n ? n - 1 : c);
}

double bilinear(const std::vector<float>& field, int width, int height, bool wrap, double x, double y) {
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    // floor, unlike truncation, keeps the weights in [0, 1) left of the edge too: x = -0.25 gives
    // x0 = -1 and tx = 0.75. Each corner is then wrapped or clamped on its own, so a wrapped
    // sample there blends the last column with the first.
    const double tx = x - fx0;
    const double ty = y - fy0;
    const auto x0 = static_cast<long long>(fx0);
    const auto y0 = static_cast<long long>(fy0);
    auto at = [&](long long px, long long py) {
        return static_cast<double>(field[static_cast<std::size_t>(edge(py, height, wrap) * width + edge(px, width, wrap))]);
    };
    const double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
    const double bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

}  // namespace

std::vector<double> rayMarchedOccludedFraction(const std::vector<float>& field, int width, int height,
                                               const MapSettings& settings, const std::vector<Pixel>& pixels,
                                               int azimuths, int elevations, std::uint64_t seed) {
    const double k = (settings.heightStrength * settings.searchRadius) * 1.5;
    const double radius = settings.searchRadius;
    constexpr double step = 0.25;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    double highest = -std::numeric_limits<double>::infinity();
    for (const float v : field) highest = std::max(highest, static_cast<double>(v));
    std::vector<double> out;
    for (const Pixel& p : pixels) {
        const double h0 = field[static_cast<std::size_t>(p.y * width + p.x)];
        int blocked = 0;
        for (int a = 0; a < azimuths; ++a) {
            for (int e = 0; e < elevations; ++e) {
                // Both jitters are drawn before the march, so a ray that stops early uses as many
                // random numbers as a full one, and the directions do not depend on the heights.
                const double phi = 2 * kPi * (a + jitter(rng)) / azimuths;
                // Cosine-distributed: the squared sine of the elevation is uniform.
                const double sin2 = (e + jitter(rng)) / elevations;
                // The jitter's range excludes 1, which keeps sin2 below 1 and the quotient finite.
                // With 4 elevations, e = 3 and a jitter of 0.5, sin2 is 0.875 and rise is √7,
                // about 2.65.
                const double rise = std::sqrt(sin2 / (1 - sin2));  // tan of the elevation
                // (dx, dy) has length 1, so t counts horizontal pixels and t * rise is the height
                // the ray has gained.
                const double dx = std::cos(phi);
                const double dy = std::sin(phi);
                // Once above the highest point, nothing can stop the ray.
                for (double t = step; t <= radius && t * rise < (highest - h0) * k; t += step) {
                    const double surface = bilinear(field, width, height, settings.seamless, p.x + t * dx, p.y + t * dy);
                    // Strictly greater, so that a level surface does not block a ray with no rise.
                    // Leaving the march here counts a ray at most once.
                    if ((surface - h0) * k > t * rise) {
                        ++blocked;
                        break;
                    }
                }
            }
        }
        // A plain average is enough, as the cosine weight already lies in how the directions are
        // spread. Both counts must be positive, or this is 0 / 0.
        out.push_back(static_cast<double>(blocked) / (static_cast<double>(azimuths) * elevations));
    }
    return out;
}

std::vector<Pixel> pixelGrid(int width, int height, int stride, int offset) {
    std::vector<Pixel> out;
    // The stride must be positive for the loops to advance. On 48 × 48 pixels a stride of 16 from
    // offset 8 gives 8, 24 and 40 in each axis, nine pixels in all.
    for (int y = offset; y < height; y += stride) {
        for (int x = offset; x < width; x += stride) out.push_back({x, y});
    }
    return out;
}

std::vector<OcclusionField> occlusionErrorFields() {
    constexpr int n = 48;
    std::vector<OcclusionField> fields;
    auto make = [&](const std::string& name, auto height) {
        OcclusionField f{name, n, n, std::vector<float>(static_cast<std::size_t>(n) * n)};
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) f.values[static_cast<std::size_t>(y * n + x)] = static_cast<float>(height(x, y));
        }
        fields.push_back(std::move(f));
    };
    // 48 is a multiple of the grooves' period of 8 and of the bricks' 16, so both patterns
    // continue across the edges.
    make("grooves", [](int, int y) { return y % 8 < 2 ? 0.6 : 1.0; });
    make("bricks", [](int x, int y) {
        const int row = y / 8;
        // Odd rows move by half a brick: at y = 12 the upright joint lies at x = 8 and 9, where
        // row 0 has it at 0 and 1.
        const int shifted = (x + (row % 2) * 8) % 16;
        return (y % 8 < 2 || shifted < 2) ? 0.6 : 1.0;
    });
    make("fractal terrain", [](int x, int y) {
        // Whole waves across the field, so that it tiles.
        std::mt19937_64 waves(4811);
        std::uniform_real_distribution<double> angle(0.0, 2 * kPi);
        double v = 0.5;
        // The generator is seeded anew for every pixel, so they all sum the same twelve waves.
        // Frequencies run from -f to f: for f = 2, a remainder of 0 to 4 less 2. Nothing clamps
        // the sum to [0, 1].
        for (int f = 1; f <= 12; ++f) {
            const int fx = static_cast<int>(waves() % (2 * f + 1)) - f;
            const int fy = static_cast<int>(waves() % (2 * f + 1)) - f;
            v += (0.3 / f) * std::sin(2 * kPi * (fx * x + fy * y) / n + angle(waves));
        }
        return v;
    });
    make("single spike", [](int x, int y) { return x == n / 2 && y == n / 2 ? 1.0 : 0.0; });
    return fields;
}

std::vector<float> turnedClockwise(const std::vector<float>& field, int width, int height) {
    // Pixel (x, y) goes to (height − 1 − y, x) of a height × width field.
    std::vector<float> out(field.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows of the result are `height` long. In a 3 × 2 field the top left value goes to
            // index 1, the top right of the 2 × 3 result.
            out[static_cast<std::size_t>(x * height + (height - 1 - y))] = field[static_cast<std::size_t>(y * width + x)];
        }
    }
    return out;
}

}  // namespace corvane::fixtures
