/*
 * Checks a two-dimensional Fourier transform of real fields by round trip, against the defining
 * sum, across thread counts and on wrong sizes. The sum pins down sign and scale, which a round
 * trip alone can't: errors that cancel between the two directions would pass it. Fields lie row by
 * row, index y * width + x, and come from fixed seeds, so a failure repeats.
 */
#include "pipeline/parallel.h"
#include "spectral/real_fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace corvane {
namespace {

std::vector<double> randomField(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> field(static_cast<std::size_t>(width) * height);
    for (double& v : field) v = value(random);
    return field;
}

// Sizes odd and even, prime and square, one row and one column.
struct Size {
    int width;
    int height;
};
const Size kSizes[] = {{1, 1}, {8, 8}, {7, 5}, {64, 1}, {1, 33}, {97, 64}, {256, 128}};

TEST(RealFourier2d, InverseOfForwardGivesTheFieldBack) {
    for (const Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + " × " + std::to_string(size.height));
        const RealFourier2d fourier(size.width, size.height);
        const std::vector<double> field = randomField(size.width, size.height, 7);
        // Nothing is scaled here, so the pair must itself cancel the factor width × height; the
        // sum below has no factor, which leaves the division to inverse.
        const std::vector<double> back = fourier.inverse(fourier.forward(field));
        ASSERT_EQ(back.size(), field.size());
        for (std::size_t i = 0; i < field.size(); ++i) EXPECT_NEAR(back[i], field[i], 1e-12);
    }
}

TEST(RealFourier2d, ForwardIsTheDefinedSum) {
    // F(q, r) = Σ f(x, y) e^(−2πi (qx/w + ry/h)), checked directly on a small field.
    const int w = 6;
    const int h = 5;
    const RealFourier2d fourier(w, h);
    const std::vector<double> field = randomField(w, h, 3);
    const RealFourier2d::Spectrum spectrum = fourier.forward(field);
    ASSERT_EQ(spectrum.size(), static_cast<std::size_t>(fourier.spectrumWidth() * h));
    for (int r = 0; r < h; ++r) {
        for (int q = 0; q < fourier.spectrumWidth(); ++q) {
            std::complex<double> sum;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The casts keep the fractions: with q = 1, x = 3, w = 6 and r = 0 the angle
                    // is −π and the factor −1, where integer division would give 0 and +1.
                    const double angle = -2 * std::numbers::pi * (static_cast<double>(q * x) / w + static_cast<double>(r * y) / h);
                    sum += field[static_cast<std::size_t>(y * w + x)] * std::polar(1.0, angle);
                }
            }
            EXPECT_NEAR(std::abs(spectrum[static_cast<std::size_t>(r * fourier.spectrumWidth() + q)] - sum), 0, 1e-12);
        }
    }
}

TEST(RealFourier2d, SameBitsWhateverTheThreadCount) {
    const std::vector<double> field = randomField(300, 211, 11);
    std::vector<std::vector<double>> results;
    for (const int threads : {1, 7}) {
        setPipelineThreadCount(threads);
        const RealFourier2d fourier(300, 211);
        results.push_back(fourier.inverse(fourier.forward(field)));
    }
    // Comes before the ASSERT, which leaves the test on failure and would otherwise let the count
    // of 7 carry over into later tests.
    setPipelineThreadCount(0);
    ASSERT_EQ(results[0].size(), results[1].size());
    // Stricter than ==, since 0.0 and −0.0 differ in their bits.
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(double)), 0);
}

TEST(RealFourier2d, RefusesWrongSizes) {
    EXPECT_THROW(RealFourier2d(0, 4), std::invalid_argument);
    EXPECT_THROW(RealFourier2d(4, -1), std::invalid_argument);
    const RealFourier2d fourier(4, 4);
    // One value short of 4 × 4; the 5 below is no whole number of 4 rows.
    EXPECT_THROW(fourier.forward(std::vector<double>(15)), std::invalid_argument);
    EXPECT_THROW(fourier.inverse(RealFourier2d::Spectrum(5)), std::invalid_argument);
}

}  // namespace
}  // namespace corvane
