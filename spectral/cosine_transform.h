#pragma once

// The cosine transforms of real fields with mirrored edges, by FFTW, made
// as real_fourier.h makes its transforms: FFTW_ESTIMATE plans without
// wisdom, one 1-D plan for every row and one for every column whatever
// thread runs it, so the results are the same to the bit for every run and
// every thread count on one machine.

#include <memory>
#include <span>
#include <vector>

namespace corvane {

/// DCT-II and its inverse over width × height fields (rows from the top).
class CosineTransform2d {
public:
    /// Plans the transforms of one size. Raises std::invalid_argument for a
    /// size below 1 × 1 and std::bad_alloc when FFTW cannot plan it.
    CosineTransform2d(int width, int height);
    ~CosineTransform2d();
    CosineTransform2d(const CosineTransform2d&) = delete;
    CosineTransform2d& operator=(const CosineTransform2d&) = delete;

    /// FFTW's REDFT10 along both axes, unnormalised:
    /// C(k, l) = 4 Σ f(x, y) cos(πk(x + ½)/width) cos(πl(y + ½)/height).
    std::vector<double> forward(std::vector<double> field) const;
    /// Its inverse (REDFT01 along both axes, divided by 4 × width × height),
    /// so that inverse(forward(f)) is f up to rounding.
    std::vector<double> inverse(std::vector<double> coefficients) const;

private:
    std::vector<double> alongBothAxes(std::vector<double> values, bool forward) const;

    struct Plans;
    int width_;
    int height_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace corvane
