/*
 * Computes texture maps from RGBA pixels with plain loops, in double precision within a stage and
 * with floats between stages. bakeMap picks the chain for a kind: luminance first, then for all
 * but ambient occlusion a blur and the levels, and last the step that makes the map. The stages
 * share no changing state, so each can be called alone with the previous one's output. Rounding to
 * float between them and the order of the arithmetic are part of the result, so a rewrite that is
 * equal on paper can still change the last bits. Negative sizes, unusable radii and buffers that
 * are too short throw.
 */
#include "tests/reference/reference_pipeline.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace corvane::reference {

namespace {

constexpr double kPi = 3.141592653589793;

// Every size goes through here so that a negative one fails loudly instead of
// wrapping round into a huge unsigned count.
std::size_t pixelCount(int width, int height) {
    // Zero is accepted and gives an empty image, for which the pixel loops do nothing.
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative image size");
    }
    // Both sides are widened before the product: 50000 × 50000 is 2.5 billion, more than a 32-bit
    // int holds.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Non-negative remainder: -1 becomes n - 1.
long long wrapCoord(long long c, long long n) {
    // The remainder takes the sign of c, so with n = 4 both -1 and -9 leave -1 and become 3. One
    // addition is enough however far c lies outside. n must not be 0, which holds because callers
    // only ask from inside a loop over pixels.
    long long m = c % n;
    if (m < 0) {
        m += n;
    }
    return m;
}

// Repeats the border pixel: with n = 4, -2 reads 0 and 6 reads 3.
long long clampCoord(long long c, long long n) {
    if (c < 0) {
        return 0;
    }
    if (c > n - 1) {
        return n - 1;
    }
    return c;
}

// A NaN fails both comparisons and passes through unchanged; toByte turns it into 0 where bytes
// are made.
double clamp01(double v) {
    if (v < 0) {
        v = 0;
    } else if (v > 1) {
        v = 1;
    }
    return v;
}

// Rounds half away from zero; a NaN becomes 0 so that the cast stays defined.
std::uint8_t toByte(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // The value must lie within 0 to 255 here, as a cast from outside the type's range is
    // undefined. fieldToGray clamps first, and the components of a unit normal lie between -1 and
    // 1.
    return static_cast<std::uint8_t>(std::round(v));
}

// A radius rounded half away from zero. Any negative radius is meaningful (it
// falls below 1), but one that is not finite or too large for an int is refused.
double roundRadius(double radius, const char* what) {
    if (!std::isfinite(radius)) {
        throw std::invalid_argument(std::string(what) + " is not finite");
    }
    const double r = std::round(radius);
    // Only the upper side is checked, so a caller must deal with results below 1 before casting to
    // int. blurField returns early for them, and occlusionSamples uses the call for its refusals
    // alone.
    if (r > std::numeric_limits<int>::max()) {
        throw std::invalid_argument(std::string(what) + " is too large");
    }
    return r;
}

}  // namespace

namespace {

// Both sample widths read the same way; only the full-scale value differs.
template <class Sample>
std::vector<float> luminanceOf(const std::vector<Sample>& rgba, int width, int height, bool invert, double fullScale) {
    const std::size_t n = pixelCount(width, height);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Four samples per pixel are expected, and at() throws when the buffer is shorter. Alpha
        // is not read, so a transparent pixel counts with the colour it stores.
        const double r = rgba.at(4 * i);
        const double g = rgba.at(4 * i + 1);
        const double b = rgba.at(4 * i + 2);
        // The full scale brings both depths to the same range: a grey of 51 in 8 bits and one of
        // 13107 in 16 bits both give 0.2. The brackets fix the order of the additions and with it
        // the rounding.
        double x = ((r * 0.2126 + g * 0.7152) + b * 0.0722) / fullScale;
        if (invert) {
            // Inverted while still a double, so the value is rounded to float once.
            x = 1 - x;
        }
        out[i] = static_cast<float>(x);
    }
    return out;
}

}  // namespace

std::vector<float> luminance(const std::vector<std::uint8_t>& rgba, int width, int height, bool invert) {
    return luminanceOf(rgba, width, height, invert, 255);
}

std::vector<float> luminance(const std::vector<std::uint16_t>& rgba, int width, int height, bool invert) {
    return luminanceOf(rgba, width, height, invert, 65535);
}

// A box blur in two passes, each the mean of 2r + 1 samples, summed anew for each pixel so that no
// error builds up along a row. A radius that rounds below 1 returns the field as it is: 0.4 does,
// while 0.5 becomes 1 and averages three samples. In the row 0, 0, 3 with radius 1 the last value
// becomes (0 + 3 + 3) / 3 = 2 when clamped and (0 + 3 + 0) / 3 = 1 when wrapped.
std::vector<float> blurField(const std::vector<float>& field, int width, int height, bool wrap, double radius) {
    // Called only for its refusal of negative sizes.
    pixelCount(width, height);
    const double rounded = roundRadius(radius, "blur radius");
    if (rounded < 1) {
        return field;
    }
    const int r = static_cast<int>(rounded);
    // Computed in double because 2r + 1 overflows an int once r passes 1073741823. The divisor is
    // the same at the borders, since clamped samples count again each time they are repeated.
    const double divisor = 2.0 * r + 1.0;

    auto fetch = [wrap](long long c, long long n) { return wrap ? wrapCoord(c, n) : clampCoord(c, n); };

    // Horizontal pass, reading the input.
    std::vector<float> horizontal(field.size());
    for (long long y = 0; y < height; ++y) {
        for (long long x = 0; x < width; ++x) {
            double sum = 0;
            for (long long k = -r; k <= r; ++k) {
                const long long sx = fetch(x + k, width);
                const long long sy = fetch(y, height);
                sum += field.at(static_cast<std::size_t>(sy * width + sx));
            }
            // Rounded to float here, so the vertical pass works on rounded means. Keeping doubles
            // between the passes would change the result.
            horizontal.at(static_cast<std::size_t>(y * width + x)) = static_cast<float>(sum / divisor);
        }
    }

    // Vertical pass, reading the horizontal one.
    std::vector<float> vertical(field.size());
    for (long long y = 0; y < height; ++y) {
        for (long long x = 0; x < width; ++x) {
            double sum = 0;
            for (long long k = -r; k <= r; ++k) {
                const long long sx = fetch(x, width);
                const long long sy = fetch(y + k, height);
                sum += horizontal.at(static_cast<std::size_t>(sy * width + sx));
            }
            vertical.at(static_cast<std::size_t>(y * width + x)) = static_cast<float>(sum / divisor);
        }
    }
    return vertical;
}

std::vector<float> shapeLevels(const std::vector<float>& field, const MapSettings& s) {
    const double black = s.blackPoint;
    const double white = s.whitePoint;
    double span = white - black;
    // With the points equal or crossed the division would fail or turn the scale round. A span of
    // one 8-bit level makes a steep threshold instead: everything up to black gives 0, and
    // everything from 1/255 above it gives 1.
    if (black >= white) {
        span = 1.0 / 255.0;
    }
    double gamma = s.midtoneGamma;
    // A gamma of zero or less has no usable inverse, so it becomes 0.01, an exponent of 100.
    if (gamma <= 0) {
        gamma = 0.01;
    }
    const double e = 1 / gamma;

    std::vector<float> out(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const double v = field[i];
        double t = (v - black) / span;
        if (t < 0) {
            t = 0;
        } else if (t > 1) {
            t = 1;
        }

        double p;
        // Gamma 1, 0.5 and 2 give the exponents 1, 2 and 0.5, which are worked out without pow.
        // The last bit of pow can differ between maths libraries, whereas products and square
        // roots are rounded the same everywhere under IEEE arithmetic.
        if (e == 1) {
            p = t;
        } else if (e == 2) {
            p = t * t;
        } else if (e == 3) {
            p = (t * t) * t;
        } else if (t == 1) {
            p = 1;
        } else if (e == 0.5) {
            p = t == 0 ? 0 : std::sqrt(t);
        } else {
            p = std::pow(t, e);
        }

        // Spreads the value about mid grey: a scale of 2 takes 0.6 to 0.7 and 0.4 to 0.3. The
        // result may leave 0 to 1 and is not clamped before the contrast. With scale 2 and
        // contrast 0.5, p = 1 goes to 1.5 and back to 1, where clamping in between would give
        // 0.75.
        double l = (p - 0.5) * s.detailScale + 0.5;
        // Skipped at exactly 1 because subtracting and adding 0.5 can itself round the value.
        if (s.contrast != 1.0) {
            l = (l - 0.5) * s.contrast + 0.5;
            l = clamp01(l);
        }
        l = clamp01(l);
        out[i] = static_cast<float>(l);
    }
    return out;
}

// The chain bakeFrom runs for height and bump, offered directly for 8-bit pixels.
std::vector<float> heightFromPixels(const std::vector<std::uint8_t>& rgba, int width, int height, const MapSettings& s) {
    const std::vector<float> l = luminance(rgba, width, height, s.invertHeight);
    const std::vector<float> b = blurField(l, width, height, s.seamless, s.blurRadius);
    return shapeLevels(b, s);
}

// Takes the slope from the two neighbours on each axis, always wrapping, as there is no parameter
// for clamping. The difference over two pixels is not halved; slopeStrength scales it as it is.
// With 0.2 on the left, 0.4 on the right, level rows and a strength of 5, gx is 1, the length is
// the root of 2 and the pixel becomes 37, 128, 218. Flat ground gives 128, 128, 255.
std::vector<std::uint8_t> normalFromHeight(const std::vector<float>& field, int width, int height, bool directXGreen,
                                           double slopeStrength) {
    const std::size_t n = pixelCount(width, height);
    std::vector<std::uint8_t> out(4 * n);
    auto at = [&](long long x, long long y) -> double {
        const long long wx = wrapCoord(x, width);
        const long long wy = wrapCoord(y, height);
        return field.at(static_cast<std::size_t>(wy * width + wx));
    };
    for (long long y = 0; y < height; ++y) {
        for (long long x = 0; x < width; ++x) {
            const double left = at(x - 1, y);
            const double right = at(x + 1, y);
            const double up = at(x, y - 1);
            const double down = at(x, y + 1);

            const double gx = (right - left) * slopeStrength;
            const double gy = (down - up) * slopeStrength;
            const double nx = -gx;
            // Rows count downwards, so where the height rises down the image the normal leans up
            // it. That raises green by default and lowers it with directXGreen.
            const double ny = directXGreen ? -gy : gy;
            // The 1 is the component out of the surface. It keeps the length at 1 or more, so the
            // divisions below are always defined.
            const double len = std::sqrt((nx * nx + ny * ny) + 1);

            const double red = (nx / len * 0.5 + 0.5) * 255;
            const double green = (ny / len * 0.5 + 0.5) * 255;
            const double blue = (1 / len * 0.5 + 0.5) * 255;

            const std::size_t o = 4 * static_cast<std::size_t>(y * width + x);
            out[o] = toByte(red);
            out[o + 1] = toByte(green);
            out[o + 2] = toByte(blue);
            out[o + 3] = 255;
        }
    }
    return out;
}

// Lists the pixel offsets to search in twelve directions, 30 degrees apart, with up to eight
// distances each. The lists depend on the radius alone, so one set serves the whole image.
std::array<std::vector<Sample>, 12> occlusionSamples(double searchRadius) {
    const double sr = searchRadius;
    roundRadius(sr, "search radius");  // only to refuse radii an int cannot hold

    std::array<std::vector<Sample>, 12> lists;
    for (int d = 0; d < 12; ++d) {
        const double angle = (d * kPi) / 6;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        std::vector<Sample>& kept = lists[static_cast<std::size_t>(d)];
        for (int j = 1; j <= 8; ++j) {
            const double t = j / 8.0;
            const double q = t == 1 ? 1.0 : std::pow(t, 1.5);
            // The power 1.5 packs the distances near the centre: with a radius of 16, j = 1 gives
            // 0.7, rounded to 1, j = 4 gives 5.7, rounded to 6, and j = 8 gives 16. A step under 1
            // is raised to 1, so even a zero or negative radius reaches the nearest pixels.
            double r = std::round(sr * q);
            if (r < 1) {
                r = 1;
            }
            const int dx = static_cast<int>(std::round(c * r));
            const int dy = static_cast<int>(std::round(r * s));
            // Widened before multiplying, since offsets near the top of the int range have squares
            // that only a 64-bit type holds.
            const long long squares = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
            const double dist = std::sqrt(static_cast<double>(squares));
            // The search divides by this distance, so an offset on the centre pixel itself must
            // not be kept.
            if (!(dist > 0)) {
                continue;
            }
            // Only the column is compared: a step that lands on a column
            // already searched is dropped even if its row differs.
            bool seen = false;
            // Straight down, at d = 3, the cosine rounds to column 0 for every distance, so that
            // list keeps its first entry only.
            for (const Sample& k : kept) {
                if (k.dx == dx) {
                    seen = true;
                }
            }
            if (seen) {
                continue;
            }
            kept.push_back({dx, dy, dist});
        }
    }
    return lists;
}

namespace {

// The reference quality's azimuths: a line steps `step` along its major axis
// and `shift` along the other from pixel centre to pixel centre.
struct HorizonFamily {
    // Picks the major axis: x when true, y when false. Each entry covers two opposite azimuths,
    // because the search walks its line both ways.
    bool xMajor;
    int step;
    int shift;
    // Applies to each of the two directions. The 32 weights add up to a half, so a pixel fully
    // occluded all round would reach 1.
    double weight;
};

constexpr HorizonFamily kHorizonFamilies[32] = {
    {false, 5, -1, 0.01949478259434233},  {false, 4, -1, 0.009895856040141385}, {false, 3, -1, 0.010784952803368518},
    {false, 5, -2, 0.011291808825216637}, {false, 2, -1, 0.016512025055038855}, {false, 3, -2, 0.014312286762175044},
    {false, 4, -3, 0.015708239547250296}, {true, 1, -1, 0.022583617650433273},  {true, 4, -3, 0.015708239547250296},
    {true, 3, -2, 0.014312286762175044},  {true, 2, -1, 0.016512025055038855},  {true, 5, -2, 0.011291808825216637},
    {true, 3, -1, 0.010784952803368518},  {true, 4, -1, 0.009895856040141385},  {true, 5, -1, 0.01949478259434233},
    {true, 1, 0, 0.03141647909450059},    {true, 5, 1, 0.01949478259434233},    {true, 4, 1, 0.009895856040141385},
    {true, 3, 1, 0.010784952803368518},   {true, 5, 2, 0.011291808825216637},   {true, 2, 1, 0.016512025055038855},
    {true, 3, 2, 0.014312286762175044},   {true, 4, 3, 0.015708239547250296},   {true, 1, 1, 0.022583617650433273},
    {false, 4, 3, 0.015708239547250296},  {false, 3, 2, 0.014312286762175044},  {false, 2, 1, 0.016512025055038855},
    {false, 5, 2, 0.011291808825216637},  {false, 3, 1, 0.010784952803368518},  {false, 4, 1, 0.009895856040141385},
    {false, 5, 1, 0.01949478259434233},   {false, 1, 0, 0.03141647909450059},
};

// Plain division rounds towards zero, which would put negative offsets on the wrong side of a
// pixel. -7 / 5 gives -1 with a rest, so the result is -2, while -10 / 5 stays -2. b must be
// positive.
long long floorDivide(long long a, long long b) {
    long long q = a / b;
    if (a % b != 0 && a < 0) {
        q = q - 1;
    }
    return q;
}

// The occluded fraction of every pixel: for each azimuth the steepest rise
// over every sample of its line within the radius, one sample per unit of
// the major axis (the linear blend of the two pixels the line passes
// between), turned into the squared sine and weighted.
std::vector<float> horizonOccludedFraction(const std::vector<float>& field, int width, int height, const MapSettings& s) {
    const std::size_t n = pixelCount(width, height);
    const double k = (s.heightStrength * s.searchRadius) * 1.5;
    double reach = s.searchRadius;
    // Holds the walk to twice the longer side, 128 pixels for a 64 × 32 image, so that a huge
    // radius cannot make the loop endless. The slope scale k still uses the full radius.
    const double cap = 2.0 * static_cast<double>(width > height ? width : height);
    if (cap < reach) {
        reach = cap;
    }
    auto at = [&](long long x, long long y) {
        if (s.seamless) {
            x = wrapCoord(x, width);
            y = wrapCoord(y, height);
        } else {
            x = clampCoord(x, width);
            y = clampCoord(y, height);
        }
        return static_cast<double>(field.at(static_cast<std::size_t>(y * width + x)));
    };
    std::vector<double> sums(n, 0.0);
    for (const HorizonFamily& family : kHorizonFamilies) {
        const double p = family.step;
        const double q = family.shift;
        // The distance covered by one unit of the major axis. A step of 4 with a shift of 3 gives
        // 5 / 4 = 1.25, so a reach of 10 holds 8 samples.
        const double sampleLength = std::sqrt(p * p + q * q) / p;
        long long window = 0;
        if (reach > 0) {
            window = static_cast<long long>(std::floor(reach / sampleLength));
            // The quotient is rounded before the floor and can land one off. These loops settle
            // the window on the largest count whose distance is still within reach.
            while (static_cast<double>(window + 1) * sampleLength <= reach) {
                window = window + 1;
            }
            while (window > 0 && static_cast<double>(window) * sampleLength > reach) {
                window = window - 1;
            }
        }
        for (long long y = 0; y < height; ++y) {
            for (long long x = 0; x < width; ++x) {
                const long long major0 = family.xMajor ? x : y;
                const long long minor0 = family.xMajor ? y : x;
                auto sample = [&](long long offset) {
                    const long long major = major0 + offset;
                    // Finds the pixel at or before the line on the minor axis, and how far past it
                    // the line runs. With step 5 and shift 2, offset 3 gives 6: one whole pixel
                    // and a rest of 1, a fifth of the way to the next. Offset -1 gives -2: one
                    // pixel back and a rest of 3.
                    const long long steps = floorDivide(offset * family.shift, family.step);
                    const long long rest = offset * family.shift - steps * family.step;
                    const long long minor = minor0 + steps;
                    const double v0 = family.xMajor ? at(major, minor) : at(minor, major);
                    if (rest == 0) {
                        return v0;
                    }
                    const double v1 = family.xMajor ? at(major, minor + 1) : at(minor + 1, major);
                    return v0 + (v1 - v0) * (static_cast<double>(rest) / static_cast<double>(family.step));
                };
                const double h0 = sample(0);
                // Along the major axis first, then against it.
                for (long long direction : {1LL, -1LL}) {
                    // Starting at 0 means that ground which only falls away occludes nothing.
                    double best = 0;
                    for (long long d = 1; d <= window; ++d) {
                        const double rise = k / (static_cast<double>(d) * sampleLength);
                        const double slope = (sample(direction * d) - h0) * rise;
                        if (slope > best) {
                            best = slope;
                        }
                    }
                    // The slope is a tangent, and t² / (t² + 1) is the squared sine of its angle:
                    // a slope of 1, or 45 degrees, gives a half.
                    const double occluded = (best * best) / (best * best + 1);
                    const std::size_t i = static_cast<std::size_t>(y * width + x);
                    // Added up in table order, both directions of an entry before the next one.
                    // Reordering the table can change the last bits of the sum.
                    sums[i] = sums[i] + family.weight * occluded;
                }
            }
        }
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(sums[i]);
    }
    return out;
}

}  // namespace

// Offers two searches that end alike, in 1 minus the occluded fraction times the intensity,
// clamped. referenceQuality takes the weighted lines of horizonOccludedFraction; otherwise the
// twelve directions of occlusionSamples count equally. Both scale heights by the same factor k and
// wrap or clamp by s.seamless.
std::vector<float> ambientOcclusion(const std::vector<float>& field, int width, int height, const MapSettings& s) {
    if (s.referenceQuality) {
        pixelCount(width, height);
        occlusionSamples(s.searchRadius);  // the same refusals as the specified search
        const std::vector<float> occluded = horizonOccludedFraction(field, width, height, s);
        std::vector<float> out(occluded.size());
        for (std::size_t i = 0; i < occluded.size(); ++i) {
            // The fraction was already rounded to float by the search, before the intensity is
            // applied.
            const double fraction = occluded[i];
            out[i] = static_cast<float>(clamp01(1 - fraction * s.aoIntensity));
        }
        return out;
    }
    const std::size_t n = pixelCount(width, height);
    const double sr = s.searchRadius;
    const double hs = s.heightStrength;
    const double ai = s.aoIntensity;
    const double k = (hs * sr) * 1.5;
    const std::array<std::vector<Sample>, 12> lists = occlusionSamples(sr);

    std::vector<float> out(n);
    for (long long y = 0; y < height; ++y) {
        for (long long x = 0; x < width; ++x) {
            const double h0 = field.at(static_cast<std::size_t>(y * width + x));
            double sum = 0;
            for (int d = 0; d < 12; ++d) {
                double best = 0;
                for (const Sample& smp : lists[static_cast<std::size_t>(d)]) {
                    // Added in 64 bits, because an offset may be as large as an int can hold.
                    long long sx = x + smp.dx;
                    long long sy = y + smp.dy;
                    if (s.seamless) {
                        sx = wrapCoord(sx, width);
                        sy = wrapCoord(sy, height);
                    } else {
                        sx = clampCoord(sx, width);
                        sy = clampCoord(sy, height);
                    }
                    const double sample = field.at(static_cast<std::size_t>(sy * width + sx));
                    const double slope = ((sample - h0) * k) / smp.dist;
                    if (slope > best) {
                        best = slope;
                    }
                }
                sum = sum + (best * best) / (best * best + 1);
            }
            // If a single direction meets a slope of 1 and the rest are open, the sum is 0.5 and
            // an intensity of 1 gives 1 - 0.5 / 12, about 0.958.
            const double ao = 1 - (sum / 12) * ai;
            out[static_cast<std::size_t>(y * width + x)] = static_cast<float>(clamp01(ao));
        }
    }
    return out;
}

std::vector<float> cavityFromHeight(const std::vector<float>& shaped, const std::vector<float>& blurred,
                                    const MapSettings& s) {
    std::vector<float> out(shaped.size());
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        const double b = blurred.at(i);
        const double sh = shaped[i];
        const double c = 0.5 - ((b - sh) * s.heightStrength) * 4;
        out[i] = static_cast<float>(clamp01(c));
    }
    return out;
}

std::vector<float> roughnessFromHeight(const std::vector<float>& shaped, const MapSettings& s) {
    std::vector<float> out(shaped.size());
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        const double sh = shaped[i];
        // Bright areas come out smooth unless invertHeight is set. The contrast that follows was
        // already applied once by shapeLevels, so here it counts a second time: 0.8 becomes 0.2
        // and, at a contrast of 1.5, 0.05.
        const double b = s.invertHeight ? sh : 1 - sh;
        const double r = (b - 0.5) * s.contrast + 0.5;
        out[i] = static_cast<float>(clamp01(r));
    }
    return out;
}

std::vector<std::uint8_t> fieldToGray(const std::vector<float>& field) {
    std::vector<std::uint8_t> out(4 * field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const double v = clamp01(field[i]);
        // A half gives 127.5 and rounds up to 128.
        const std::uint8_t g = toByte(v * 255);
        out[4 * i] = g;
        out[4 * i + 1] = g;
        out[4 * i + 2] = g;
        out[4 * i + 3] = 255;
    }
    return out;
}

std::array<int, 64> histogram(const std::vector<std::uint8_t>& rgba) {
    std::array<long long, 64> counts{};
    // Sixteen bytes are four pixels, so every fourth pixel is counted, beginning with the first.
    for (std::size_t i = 0; i < rgba.size(); i += 16) {
        const double r = rgba.at(i);
        const double g = rgba.at(i + 1);
        const double b = rgba.at(i + 2);
        // Spreads 0 to 255 over 0 to 63 and rounds to the nearest bin: grey 128 gives 31.6 and
        // lands in bin 32. The clamp below keeps the index in the table should rounding carry
        // white past 63.
        double v = ((r * 0.2126 + g * 0.7152) + b * 0.0722) / 255 * 63;
        if (v < 0) {
            v = 0;
        } else if (v > 63) {
            v = 63;
        }
        counts[static_cast<std::size_t>(std::round(v))] += 1;
    }

    long long m = 0;
    for (long long c : counts) {
        if (c > m) {
            m = c;
        }
    }
    // An empty image leaves all counts at 0. Dividing by 1 then gives 64 zeros instead of 0 / 0.
    if (m < 1) {
        m = 1;
    } else if (m > 1073741824) {
        m = 1073741824;
    }

    std::array<int, 64> out{};
    for (std::size_t bin = 0; bin < 64; ++bin) {
        // Counts are scaled so that the fullest bin reads 100: with a peak of 40, a bin of 30
        // gives 75.
        const long long product = counts[bin] * 100;
        out[bin] = static_cast<int>(std::round(static_cast<double>(product) / static_cast<double>(m)));
    }
    return out;
}

namespace {

// Every chain from its luminance; `rgba` is either depth.
template <class Channel>
Result bakeFrom(MapKind kind, const std::vector<Channel>& rgba, int width, int height, const MapSettings& s) {
    // Each case fills the field, and only the normal map adds bytes of its own and sets hasRgba.
    // The other kinds leave the conversion to fieldToGray or the caller.
    Result result;
    switch (kind) {
        // Occlusion searches the bare luminance, so blur radius, levels, gamma and contrast have
        // no effect on it.
        case MapKind::ao: {
            const std::vector<float> l = luminance(rgba, width, height, s.invertHeight);
            result.field = ambientOcclusion(l, width, height, s);
            break;
        }
        case MapKind::height:
        case MapKind::bump:
        {
            const std::vector<float> l = luminance(rgba, width, height, s.invertHeight);
            const std::vector<float> b = blurField(l, width, height, s.seamless, s.blurRadius);
            result.field = shapeLevels(b, s);
            break;
        }
        case MapKind::normal: {
            const std::vector<float> l = luminance(rgba, width, height, s.invertHeight);
            const std::vector<float> b = blurField(l, width, height, s.seamless, s.blurRadius);
            std::vector<float> shaped = shapeLevels(b, s);
            result.rgba = normalFromHeight(shaped, width, height, s.directXGreen, s.slopeStrength);
            result.hasRgba = true;
            // Moved only after the normals have been read from it, as the vector is not to be used
            // afterwards.
            result.field = std::move(shaped);
            break;
        }
        case MapKind::roughness: {
            // Never inverted here: invertHeight is the sense of the roughness mapping.
            const std::vector<float> l = luminance(rgba, width, height, false);
            const std::vector<float> b = blurField(l, width, height, s.seamless, s.blurRadius);
            const std::vector<float> shaped = shapeLevels(b, s);
            result.field = roughnessFromHeight(shaped, s);
            break;
        }
        case MapKind::cavity: {
            const std::vector<float> l = luminance(rgba, width, height, s.invertHeight);
            const std::vector<float> b = blurField(l, width, height, s.seamless, s.blurRadius);
            const std::vector<float> shaped = shapeLevels(b, s);
            // Needs the blurred field from before the levels as well as the shaped one, so both
            // are kept.
            result.field = cavityFromHeight(shaped, b, s);
            break;
        }
    }
    return result;
}

}  // namespace

Result bakeMap(MapKind kind, const std::vector<std::uint8_t>& rgba, int width, int height, const MapSettings& s) {
    return bakeFrom(kind, rgba, width, height, s);
}

// The sample type picks the luminance overload and with it the full scale; everything after that
// is the same for both depths.
Result bakeMap(MapKind kind, const std::vector<std::uint16_t>& rgba, int width, int height, const MapSettings& s) {
    return bakeFrom(kind, rgba, width, height, s);
}

}  // namespace corvane::reference
