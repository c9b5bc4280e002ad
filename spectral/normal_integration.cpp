#include "spectral/normal_integration.h"

#include "pipeline/parallel.h"
#include "spectral/cosine_transform.h"
#include "spectral/real_fourier.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace corvane {

namespace {

using Complex = std::complex<double>;

// Rows per task for a step of a few operations per pixel.
std::size_t rowsPerTask(std::size_t width) { return std::max<std::size_t>(1, 65536 / std::max<std::size_t>(width, 1)); }

struct Slopes {
    double p;  ///< ∂z/∂x
    double q;  ///< ∂z/∂y, y down the image
};

inline Slopes slopesAt(const float* xyz, std::size_t i) {
    const double z = xyz[3 * i + 2];
    return {-static_cast<double>(xyz[3 * i]) / z, static_cast<double>(xyz[3 * i + 1]) / z};
}

// The angular frequency of bin k of n, in radians per pixel. The Nyquist bin
// of an even length has no sign a real surface could take: it gets none.
inline double frequency(std::size_t k, std::size_t n) {
    if (2 * k == n) return 0;
    const double signedK = 2 * k < n ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
    return 2 * std::numbers::pi * signedK / static_cast<double>(n);
}

// One slope of every pixel, as a field the transforms take.
template <class Slope>
std::vector<double> slopeField(const SurfaceNormals& normals, Slope slope) {
    const auto w = static_cast<std::size_t>(normals.width);
    std::vector<double> field(w * static_cast<std::size_t>(normals.height));
    const float* xyz = normals.xyz.data();
    parallelFor(static_cast<std::size_t>(normals.height), rowsPerTask(w), [&](std::size_t y0, std::size_t y1) {
        for (std::size_t i = y0 * w; i < y1 * w; ++i) field[i] = slope(slopesAt(xyz, i));
    });
    return field;
}

// Frankot–Chellappa: the least-squares height of a surface that repeats is,
// bin by bin, Ẑ = −i(ωx·P̂ + ωy·Q̂) / (ωx² + ωy²), with P̂ and Q̂ the spectra
// of the two slopes; the mean height (the bin without a frequency) is 0.
std::vector<double> frankotChellappa(const SurfaceNormals& normals) {
    const auto w = static_cast<std::size_t>(normals.width);
    const auto h = static_cast<std::size_t>(normals.height);
    const RealFourier2d fourier(normals.width, normals.height);
    RealFourier2d::Spectrum z = fourier.forward(slopeField(normals, [](Slopes s) { return s.p; }));
    const RealFourier2d::Spectrum q = fourier.forward(slopeField(normals, [](Slopes s) { return s.q; }));
    const auto sw = static_cast<std::size_t>(fourier.spectrumWidth());
    parallelFor(h, rowsPerTask(sw), [&](std::size_t r0, std::size_t r1) {
        for (std::size_t r = r0; r < r1; ++r) {
            const double wy = frequency(r, h);
            for (std::size_t k = 0; k < sw; ++k) {
                const double wx = frequency(k, w);
                const double power = wx * wx + wy * wy;
                Complex& bin = z[r * sw + k];
                bin = power == 0 ? Complex(0) : Complex(0, -1) * (wx * bin + wy * q[r * sw + k]) / power;
            }
        }
    });
    return fourier.inverse(std::move(z));
}

// Least squares over the pixel grid's edges alone: each edge between two
// neighbours asks their height difference to be the mean of their two
// slopes. The normal equations are L·z = b with L the grid's Laplacian with
// free (Neumann) edges, which the cosine transform diagonalises: its
// eigenvalues are (2 − 2cos(πk/W)) + (2 − 2cos(πl/H)). The mean slope of an
// edge makes a plane exact and keeps a symmetric relief symmetric.
std::vector<double> poissonCosine(const SurfaceNormals& normals) {
    const auto w = static_cast<std::size_t>(normals.width);
    const auto h = static_cast<std::size_t>(normals.height);
    const float* xyz = normals.xyz.data();
    // b at a pixel: the slope into it from the left and from above, minus the slope out of it to the right and below.
    std::vector<double> b(w * h);
    parallelFor(h, rowsPerTask(w), [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                const Slopes here = slopesAt(xyz, i);
                double sum = 0;
                if (x > 0) sum += (slopesAt(xyz, i - 1).p + here.p) * 0.5;
                if (x + 1 < w) sum -= (here.p + slopesAt(xyz, i + 1).p) * 0.5;
                if (y > 0) sum += (slopesAt(xyz, i - w).q + here.q) * 0.5;
                if (y + 1 < h) sum -= (here.q + slopesAt(xyz, i + w).q) * 0.5;
                b[i] = sum;
            }
        }
    });
    const CosineTransform2d cosine(normals.width, normals.height);
    b = cosine.forward(std::move(b));
    std::vector<double> across(w), down(h);
    for (std::size_t k = 0; k < w; ++k) across[k] = 2 - 2 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(w));
    for (std::size_t l = 0; l < h; ++l) down[l] = 2 - 2 * std::cos(std::numbers::pi * static_cast<double>(l) / static_cast<double>(h));
    parallelFor(h, rowsPerTask(w), [&](std::size_t l0, std::size_t l1) {
        for (std::size_t l = l0; l < l1; ++l) {
            for (std::size_t k = 0; k < w; ++k) {
                const double eigen = across[k] + down[l];
                // The mean height is free: the constant term is left at 0.
                b[l * w + k] = eigen > 0 ? b[l * w + k] / eigen : 0;
            }
        }
    });
    return cosine.inverse(std::move(b));
}

}  // namespace

std::vector<double> heightsFromNormals(const SurfaceNormals& normals, IntegrationEdges edges) {
    if (normals.width < 0 || normals.height < 0) throw std::invalid_argument("negative image size");
    const std::size_t n = static_cast<std::size_t>(normals.width) * static_cast<std::size_t>(normals.height);
    if (normals.xyz.size() < 3 * n) throw std::out_of_range("normals shorter than their size");
    if (n == 0) return {};
    return edges == IntegrationEdges::wrap ? frankotChellappa(normals) : poissonCosine(normals);
}

IntegratedHeight scaledHeight(const std::vector<double>& heights) {
    IntegratedHeight out;
    ArrayBuilder<float> builder(heights.size());
    if (heights.empty()) {
        out.height = std::move(builder).finish();
        return out;
    }
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    const double low = *lowest;
    const double range = *highest - low;
    // Below this the relief is rounding noise of a flat surface.
    const bool flat = !(range > 1e-9);
    out.range = flat ? 0 : range;
    float* values = builder.data();
    parallelFor(heights.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) values[i] = flat ? 0.5f : static_cast<float>((heights[i] - low) / range);
    });
    out.height = std::move(builder).finish();
    return out;
}

}  // namespace corvane
