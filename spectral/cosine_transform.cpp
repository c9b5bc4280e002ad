/*
 * Runs 2-D cosine transforms as 1-D FFTW passes, first along the rows and then along the columns.
 * The constructor makes four plans under the planner lock, and forward and inverse each hand their
 * field to alongBothAxes with the matching pair. Executing a plan takes no lock: tasks share the
 * plans but own their scratch arrays, and write to separate rows or columns of the field.
 */
#include "spectral/cosine_transform.h"

#include "pipeline/parallel.h"
#include "spectral/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace corvane {

using spectral_detail::FftwArray;
using spectral_detail::kColumnsPerGather;
using spectral_detail::plannerLock;

struct CosineTransform2d::Plans {
    fftw_plan rowForward = nullptr;  // REDFT10 of width
    fftw_plan rowInverse = nullptr;  // REDFT01 of width
    fftw_plan columnForward = nullptr;
    fftw_plan columnInverse = nullptr;

    // FFTW's destroy call touches planner state too, so it takes the same lock. A constructor that
    // throws early leaves some plans null, and those are skipped.
    ~Plans() {
        const std::lock_guard lock(plannerLock());
        for (fftw_plan plan : {rowForward, rowInverse, columnForward, columnInverse}) {
            if (plan) fftw_destroy_plan(plan);
        }
    }
};

CosineTransform2d::CosineTransform2d(int width, int height) : width_(width), height_(height), plans_(std::make_unique<Plans>()) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("cannot transform a field of " + std::to_string(width) + " × " + std::to_string(height));
    }
    // Planned on two separate arrays, so the plans are out of place and must be executed with
    // distinct input and output.
    FftwArray<double> rowIn(static_cast<std::size_t>(width)), rowOut(static_cast<std::size_t>(width));
    FftwArray<double> columnIn(static_cast<std::size_t>(height)), columnOut(static_cast<std::size_t>(height));
    const std::lock_guard lock(plannerLock());
    // FFTW_ESTIMATE does not touch the arrays, and picks the same plan every time.
    plans_->rowForward = fftw_plan_r2r_1d(width, rowIn.data, rowOut.data, FFTW_REDFT10, FFTW_ESTIMATE);
    plans_->rowInverse = fftw_plan_r2r_1d(width, rowIn.data, rowOut.data, FFTW_REDFT01, FFTW_ESTIMATE);
    plans_->columnForward = fftw_plan_r2r_1d(height, columnIn.data, columnOut.data, FFTW_REDFT10, FFTW_ESTIMATE);
    plans_->columnInverse = fftw_plan_r2r_1d(height, columnIn.data, columnOut.data, FFTW_REDFT01, FFTW_ESTIMATE);
    // On this throw the local lock is released before plans_ is destroyed, so ~Plans can take the
    // lock again.
    if (!plans_->rowForward || !plans_->rowInverse || !plans_->columnForward || !plans_->columnInverse) throw std::bad_alloc();
}

// Defined here because unique_ptr needs the complete Plans type to delete it.
CosineTransform2d::~CosineTransform2d() = default;

std::vector<double> CosineTransform2d::alongBothAxes(std::vector<double> values, bool forward) const {
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    if (values.size() != w * h) throw std::invalid_argument("the field does not have the transform's size");
    const fftw_plan rowPlan = forward ? plans_->rowForward : plans_->rowInverse;
    const fftw_plan columnPlan = forward ? plans_->columnForward : plans_->columnInverse;
    double* data = values.data();
    // About 65536 values a task: 64 rows at width 1024.
    parallelFor(h, std::max<std::size_t>(1, 65536 / w), [&](std::size_t begin, std::size_t end) {
        FftwArray<double> in(w), out(w);
        for (std::size_t y = begin; y < end; ++y) {
            std::copy(data + y * w, data + (y + 1) * w, in.data);
            fftw_execute_r2r(rowPlan, in.data, out.data);
            std::copy(out.data, out.data + w, data + y * w);
        }
    });
    // Rounded up, so a width of 20 gives 3 groups, the last with 4 columns.
    const std::size_t groups = (w + kColumnsPerGather - 1) / kColumnsPerGather;
    parallelFor(groups, std::max<std::size_t>(1, 16384 / (h * kColumnsPerGather) + 1), [&](std::size_t begin, std::size_t end) {
        FftwArray<double> in(h), out(h);
        // Holds each gathered column contiguously, column c starting at c * h, which is the layout
        // the 1-D plan reads.
        std::vector<double> block(h * kColumnsPerGather);
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t first = g * kColumnsPerGather;
            const std::size_t count = std::min(kColumnsPerGather, w - first);
            for (std::size_t y = 0; y < h; ++y) {
                for (std::size_t c = 0; c < count; ++c) block[c * h + y] = data[y * w + first + c];
            }
            for (std::size_t c = 0; c < count; ++c) {
                std::copy(block.begin() + static_cast<std::ptrdiff_t>(c * h), block.begin() + static_cast<std::ptrdiff_t>((c + 1) * h), in.data);
                fftw_execute_r2r(columnPlan, in.data, out.data);
                std::copy(out.data, out.data + h, block.begin() + static_cast<std::ptrdiff_t>(c * h));
            }
            for (std::size_t y = 0; y < h; ++y) {
                for (std::size_t c = 0; c < count; ++c) data[y * w + first + c] = block[c * h + y];
            }
        }
    });
    return values;
}

std::vector<double> CosineTransform2d::forward(std::vector<double> field) const { return alongBothAxes(std::move(field), true); }

std::vector<double> CosineTransform2d::inverse(std::vector<double> coefficients) const {
    std::vector<double> field = alongBothAxes(std::move(coefficients), false);
    // A REDFT10 followed by a REDFT01 of length n multiplies by 2n, so both axes together give 2w
    // × 2h; a 4 × 2 field is scaled by 1/32.
    const double scale = 1.0 / (4.0 * static_cast<double>(width_) * static_cast<double>(height_));
    parallelFor(field.size(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) field[i] *= scale;
    });
    return field;
}

}  // namespace corvane
