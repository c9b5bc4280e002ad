#include "prepare/periodic_part.h"

#include "pipeline/parallel.h"
#include "spectral/real_fourier.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace corvane {

std::vector<float> periodicPart(const std::vector<float>& plane, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // The jumps across the borders: a(y) from the right edge to the left,
    // b(x) from the bottom edge to the top.
    std::vector<double> a(h);
    std::vector<double> b(w);
    bool anyJump = false;
    for (std::size_t y = 0; y < h; ++y) {
        a[y] = static_cast<double>(plane[y * w + w - 1]) - plane[y * w];
        anyJump |= a[y] != 0;
    }
    for (std::size_t x = 0; x < w; ++x) {
        b[x] = static_cast<double>(plane[(h - 1) * w + x]) - plane[x];
        anyJump |= b[x] != 0;
    }
    if (!anyJump) return plane;

    // The boundary image v is a(y) at x = 0 and −a(y) at x = w − 1, plus b(x)
    // at y = 0 and −b(x) at y = h − 1, zero elsewhere; its 2-D transform is
    // V(q, r) = A(r)(1 − e^(2πiq/w)) + B(q)(1 − e^(2πir/h)), two 1-D
    // transforms instead of one over every pixel.
    const RealFourier2d alongColumns(height, 1);
    const RealFourier2d alongRows(width, 1);
    const RealFourier2d::Spectrum halfA = alongColumns.forward(a);
    const RealFourier2d::Spectrum bigB = alongRows.forward(b);
    const auto coefficientA = [&](std::size_t r) {
        // The other half of a real signal's transform is the conjugate.
        return r < halfA.size() ? halfA[r] : std::conj(halfA[h - r]);
    };

    const RealFourier2d whole(width, height);
    const std::size_t sw = static_cast<std::size_t>(whole.spectrumWidth());
    RealFourier2d::Spectrum smooth(sw * h);
    const double tau = 2 * std::numbers::pi;
    std::vector<std::complex<double>> rowTurn(sw);
    std::vector<double> rowCos(sw);
    for (std::size_t q = 0; q < sw; ++q) {
        const double angle = tau * static_cast<double>(q) / static_cast<double>(w);
        rowTurn[q] = {std::cos(angle), std::sin(angle)};
        rowCos[q] = 2 * std::cos(angle);
    }
    parallelFor(h, std::max<std::size_t>(1, 65536 / sw), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const double angle = tau * static_cast<double>(r) / static_cast<double>(h);
            const std::complex<double> columnTurn(std::cos(angle), std::sin(angle));
            const double columnCos = 2 * std::cos(angle);
            const std::complex<double> ar = coefficientA(r);
            for (std::size_t q = 0; q < sw; ++q) {
                // The periodic Laplacian's eigenvalue, negative but at (0, 0),
                // where s keeps no mean.
                const double eigen = (rowCos[q] + columnCos) - 4;
                const std::complex<double> v = ar * (1.0 - rowTurn[q]) + bigB[q] * (1.0 - columnTurn);
                smooth[r * sw + q] = (q == 0 && r == 0) ? std::complex<double>(0, 0) : v / eigen;
            }
        }
    });
    const std::vector<double> s = whole.inverse(std::move(smooth));
    std::vector<float> periodic(plane.size());
    parallelFor(plane.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) periodic[i] = static_cast<float>(static_cast<double>(plane[i]) - s[i]);
    });
    return periodic;
}

SourcePlanes periodicPart(const SourcePlanes& planes) {
    constexpr double kLeastGain = 0.25;
    constexpr double kMostGain = 4;
    const std::vector<float> luma = lumaOf(planes);
    const std::vector<float> periodicLuma = periodicPart(luma, planes.width, planes.height);
    SourcePlanes periodic;
    periodic.width = planes.width;
    periodic.height = planes.height;
    periodic.sixteenBit = planes.sixteenBit;
    for (std::size_t c = 0; c < 3; ++c) periodic.channel[c].resize(planes.pixelCount());
    parallelFor(planes.pixelCount(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double gain = luma[i] > 0 ? std::clamp(static_cast<double>(periodicLuma[i]) / luma[i], kLeastGain, kMostGain) : 1.0;
            for (std::size_t c = 0; c < 3; ++c) periodic.channel[c][i] = static_cast<float>(planes.channel[c][i] * gain);
        }
    });
    if (!planes.opaque()) periodic.channel[3] = periodicPart(planes.channel[3], planes.width, planes.height);
    return periodic;
}

}  // namespace corvane
