/*
 * Computes 2-D transforms of real fields as 1-D FFTW passes. The constructor makes four plans
 * once, and both directions then share them across threads, each task running them on scratch
 * arrays of its own. Forward turns rows of reals into half spectra, then transforms the columns in
 * place; inverse undoes the columns first, then the rows, and scales the result.
 */
#include "spectral/real_fourier.h"

#include "pipeline/parallel.h"
#include "spectral/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace corvane {

namespace {

using spectral_detail::FftwArray;
using spectral_detail::kColumnsPerGather;
using spectral_detail::plannerLock;

using Complex = std::complex<double>;

// std::complex<double> has the layout of fftw_complex, two doubles with the real part first, so
// the cast copies nothing.
fftw_complex* asFftw(Complex* values) { return reinterpret_cast<fftw_complex*>(values); }

}  // namespace

struct RealFourier2d::Plans {
    fftw_plan rowForward = nullptr;     // width reals → spectrumWidth complex
    fftw_plan rowInverse = nullptr;     // spectrumWidth complex → width reals
    fftw_plan columnForward = nullptr;  // height complex, e^−
    fftw_plan columnInverse = nullptr;  // height complex, e^+

    // FFTW lets threads execute plans at once but not create or destroy them, hence the lock. A
    // handle is still null when planning failed part-way.
    ~Plans() {
        const std::lock_guard lock(plannerLock());
        for (fftw_plan plan : {rowForward, rowInverse, columnForward, columnInverse}) {
            if (plan) fftw_destroy_plan(plan);
        }
    }
};

RealFourier2d::RealFourier2d(int width, int height) : width_(width), height_(height), plans_(std::make_unique<Plans>()) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("cannot transform a field of " + std::to_string(width) + " × " + std::to_string(height));
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t sw = w / 2 + 1;
    // These arrays serve planning alone and go when the constructor returns. Later runs pass their
    // own arrays, which FFTW allows only with the same sizes, the same alignment and, as here,
    // separate input and output.
    FftwArray<double> real(w);
    FftwArray<Complex> row(sw);
    FftwArray<Complex> columnIn(h);
    FftwArray<Complex> columnOut(h);
    const std::lock_guard lock(plannerLock());
    // FFTW_ESTIMATE does not touch the arrays, and picks the same plan every time.
    plans_->rowForward = fftw_plan_dft_r2c_1d(width, real.data, asFftw(row.data), FFTW_ESTIMATE);
    plans_->rowInverse = fftw_plan_dft_c2r_1d(width, asFftw(row.data), real.data, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    plans_->columnForward = fftw_plan_dft_1d(height, asFftw(columnIn.data), asFftw(columnOut.data), FFTW_FORWARD, FFTW_ESTIMATE);
    plans_->columnInverse = fftw_plan_dft_1d(height, asFftw(columnIn.data), asFftw(columnOut.data), FFTW_BACKWARD, FFTW_ESTIMATE);
    // The throw unwinds the local lock before the member plans_, so ~Plans can take the planner
    // lock again to free the plans that were made.
    if (!plans_->rowForward || !plans_->rowInverse || !plans_->columnForward || !plans_->columnInverse) throw std::bad_alloc();
}

// Defaulted here, where Plans is complete, as unique_ptr needs to delete it.
RealFourier2d::~RealFourier2d() = default;

namespace {

// Transforms every column of `spectrum` (height rows of `sw` coefficients) in place by `plan`.
void transformColumns(fftw_plan plan, std::vector<Complex>& spectrum, std::size_t sw, std::size_t h) {
    // Rounded up, so a last, partly filled group is counted: 5 columns in groups of 4 would make 2
    // groups.
    const std::size_t groups = (sw + kColumnsPerGather - 1) / kColumnsPerGather;
    // Each group costs about h log h per column: a few groups per task.
    const std::size_t grain = std::max<std::size_t>(1, 16384 / (h * kColumnsPerGather) + 1);
    // Groups cover disjoint columns, so tasks write to the one spectrum without a lock.
    parallelFor(groups, grain, [&](std::size_t begin, std::size_t end) {
        std::vector<Complex> block(h * kColumnsPerGather);
        FftwArray<Complex> in(h);
        FftwArray<Complex> out(h);
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t first = g * kColumnsPerGather;
            const std::size_t count = std::min(kColumnsPerGather, sw - first);
            for (std::size_t y = 0; y < h; ++y) {
                const Complex* source = spectrum.data() + y * sw + first;
                // The block is transposed: column c lies contiguous from c * h, ready for a 1-D
                // transform, while the spectrum is still read row by row.
                for (std::size_t c = 0; c < count; ++c) block[c * h + y] = source[c];
            }
            for (std::size_t c = 0; c < count; ++c) {
                // Through aligned scratch arrays like those the plan was made on.
                std::copy(block.begin() + static_cast<std::ptrdiff_t>(c * h), block.begin() + static_cast<std::ptrdiff_t>((c + 1) * h), in.data);
                fftw_execute_dft(plan, asFftw(in.data), asFftw(out.data));
                std::copy(out.data, out.data + h, block.begin() + static_cast<std::ptrdiff_t>(c * h));
            }
            for (std::size_t y = 0; y < h; ++y) {
                Complex* target = spectrum.data() + y * sw + first;
                for (std::size_t c = 0; c < count; ++c) target[c] = block[c * h + y];
            }
        }
    });
}

}  // namespace

RealFourier2d::Spectrum RealFourier2d::forward(std::span<const double> field) const {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    const std::size_t sw = w / 2 + 1;
    if (field.size() != w * h) throw std::invalid_argument("the field does not have the transform's size");
    Spectrum spectrum(sw * h);
    // About 65536 samples to a task, so 64 rows at width 1024, and at least one row however wide
    // the field is.
    const std::size_t rowGrain = std::max<std::size_t>(1, 65536 / w);
    parallelFor(h, rowGrain, [&](std::size_t begin, std::size_t end) {
        FftwArray<double> in(w);
        FftwArray<Complex> out(sw);
        for (std::size_t y = begin; y < end; ++y) {
            std::copy(field.begin() + static_cast<std::ptrdiff_t>(y * w), field.begin() + static_cast<std::ptrdiff_t>((y + 1) * w), in.data);
            fftw_execute_dft_r2c(plans_->rowForward, in.data, asFftw(out.data));
            std::copy(out.data, out.data + sw, spectrum.data() + y * sw);
        }
    });
    transformColumns(plans_->columnForward, spectrum, sw, h);
    return spectrum;
}

// Columns go first because only then is each row the half spectrum of a real row, which the
// complex-to-real plan expects. `spectrum` is taken by value since the column pass overwrites it.
std::vector<double> RealFourier2d::inverse(Spectrum spectrum) const {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    const std::size_t sw = w / 2 + 1;
    if (spectrum.size() != sw * h) throw std::invalid_argument("the spectrum does not have the transform's size");
    transformColumns(plans_->columnInverse, spectrum, sw, h);
    std::vector<double> field(w * h);
    // FFTW scales nothing, so a round trip multiplies by w along rows and h along columns: a 4 × 2
    // field comes back 8 times too large, and scale is 0.125.
    const double scale = 1.0 / (static_cast<double>(w) * static_cast<double>(h));
    const std::size_t rowGrain = std::max<std::size_t>(1, 65536 / w);
    parallelFor(h, rowGrain, [&](std::size_t begin, std::size_t end) {
        FftwArray<Complex> in(sw);
        FftwArray<double> out(w);
        for (std::size_t y = begin; y < end; ++y) {
            // The inverse row plan may overwrite its input, so the scratch copy is filled afresh
            // for each row.
            std::copy(spectrum.data() + y * sw, spectrum.data() + (y + 1) * sw, in.data);
            fftw_execute_dft_c2r(plans_->rowInverse, asFftw(in.data), out.data);
            for (std::size_t x = 0; x < w; ++x) field[y * w + x] = out.data[x] * scale;
        }
    });
    return field;
}

}  // namespace corvane
