#pragma once

// The discrete Fourier transform of real fields, by FFTW. Every plan is made
// with FFTW_ESTIMATE (no measuring, no wisdom) and the 2-D transform is done
// as 1-D transforms of each row and then of each column, each by the same
// plan whatever thread runs it: the results are the same to the bit for
// every run and every thread count on one machine.

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace corvane {

/// Forward and inverse transforms of width × height real fields (rows from the top).
class RealFourier2d {
public:
    using Spectrum = std::vector<std::complex<double>>;

    /// Plans the transforms of one size. Raises std::invalid_argument for a
    /// size below 1 × 1 and std::bad_alloc when FFTW cannot plan it.
    RealFourier2d(int width, int height);
    ~RealFourier2d();
    RealFourier2d(const RealFourier2d&) = delete;
    RealFourier2d& operator=(const RealFourier2d&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Coefficients per row of a spectrum: width / 2 + 1 (the others are
    /// the conjugates of these, as the field is real).
    int spectrumWidth() const { return width_ / 2 + 1; }

    /// The unnormalised DFT, F(q, r) = Σ f(x, y) e^(−2πi (qx/width + ry/height)),
    /// as height rows of spectrumWidth() coefficients: F(q, r) at r × spectrumWidth() + q.
    /// Raises std::invalid_argument when `field` does not hold width × height values.
    Spectrum forward(std::span<const double> field) const;

    /// The field of a spectrum laid out as forward() gives it, divided by
    /// width × height, so that inverse(forward(f)) is f up to rounding. The
    /// imaginary parts of the coefficients that must be real (q = 0, and
    /// q = width / 2 for an even width) are ignored. Raises
    /// std::invalid_argument for a spectrum of another size.
    std::vector<double> inverse(Spectrum spectrum) const;

private:
    struct Plans;
    int width_;
    int height_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace corvane
