/*
 * Gives a normal-map source a surface computed on demand: its vectors, and one height for each
 * edge mode. IntegratedSurface decodes its copy of the pixels, drops them and integrates heights
 * from the vectors, while ReducedSurface asks another surface for the same results and averages
 * them over boxes. Each result has its own once flag, so concurrent callers wait for one
 * computation and then share a reference that lasts as long as the surface. readAs attaches or
 * removes a surface according to the source kind.
 */
#include "spectral/integrated_surface.h"

#include "pipeline/parallel.h"
#include "pipeline/proxy.h"
#include "spectral/normal_integration.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace corvane {

namespace {

class IntegratedSurface final : public NormalSurface {
public:
    IntegratedSurface(const SourcePixels& source, SourceKind kind) : source_(source), kind_(kind) {
        // A surface the source already carries is not needed here, and keeping it would hold its
        // memory for this object's lifetime.
        source_.surface.reset();
    }

    // Prefers the 16-bit samples when the source has them. If decoding throws, the flag stays
    // unset and source_ is still whole, so the next call tries again; after a success source_ is
    // empty and must not be read.
    const SurfaceNormals& normals() const override {
        std::call_once(normalsOnce_, [this] {
            normals_ = source_.rgba16 ? decodeNormals(source_.rgba16.view(), source_.width, source_.height, kind_)
                                      : decodeNormals(source_.rgba.view(), source_.width, source_.height, kind_);
            // The vectors are all the heights need from here on.
            source_ = {};
        });
        return normals_;
    }

    const IntegratedHeight& height(bool seamless) const override {
        Height& slot = seamless ? wrapped_ : free_;
        // Calling normals() in here takes a different once flag, so the two cannot wait on each
        // other. Wrapped and free heights are integrated separately, and only when asked for.
        std::call_once(slot.once, [&] {
            slot.height = scaledHeight(heightsFromNormals(normals(), seamless ? IntegrationEdges::wrap : IntegrationEdges::free));
        });
        return slot.height;
    }

private:
    struct Height {
        std::once_flag once;
        IntegratedHeight height;
    };

    // Written once each, under their once flags, and read only after them.
    mutable SourcePixels source_;
    SourceKind kind_;
    mutable std::once_flag normalsOnce_;
    mutable SurfaceNormals normals_;
    mutable Height wrapped_;
    mutable Height free_;
};

// Box means of `channels` interleaved floats a pixel, reduced by `factor`;
// with `unit`, each mean of three is a direction again (flat if it has none).
Field boxMeans(const float* values, int width, int height, int channels, int factor, bool unit = false) {
    const int w = reducedLength(width, factor);
    const int h = reducedLength(height, factor);
    const auto cn = static_cast<std::size_t>(channels);
    ArrayBuilder<float> builder(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * cn);
    float* out = builder.data();
    parallelFor(static_cast<std::size_t>(h), 1, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t r = r0; r < r1; ++r) {
            const int y0 = static_cast<int>(r) * factor, y1 = std::min(height, y0 + factor);
            for (int c = 0; c < w; ++c) {
                // With width 10 and factor 4, the third box covers only columns 8 and 9.
                const int x0 = c * factor, x1 = std::min(width, x0 + factor);
                for (std::size_t k = 0; k < cn; ++k) {
                    double sum = 0;
                    for (int y = y0; y < y1; ++y) {
                        for (int x = x0; x < x1; ++x) sum += values[(static_cast<std::size_t>(y) * width + x) * cn + k];
                    }
                    // Divides by the pixels really summed, so a part-box at the edge is a true
                    // mean.
                    out[(r * static_cast<std::size_t>(w) + c) * cn + k] = static_cast<float>(sum / ((y1 - y0) * (x1 - x0)));
                }
                if (unit) {
                    float* v = out + (r * static_cast<std::size_t>(w) + c) * cn;
                    const double x = v[0], y = v[1], z = v[2];
                    // Averaging shortens vectors that disagree: a mean of (0.3, 0, 0.4) has length
                    // 0.5 and becomes (0.6, 0, 0.8). This step needs at least three channels.
                    const double length = std::sqrt((x * x + y * y) + z * z);
                    if (length > 0) {
                        v[0] = static_cast<float>(x / length);
                        v[1] = static_cast<float>(y / length);
                        v[2] = static_cast<float>(z / length);
                    } else {
                        v[0] = v[1] = 0;
                        v[2] = 1;
                    }
                }
            }
        }
    });
    return std::move(builder).finish();
}

class ReducedSurface final : public NormalSurface {
public:
    ReducedSurface(std::shared_ptr<const NormalSurface> full, int factor) : full_(std::move(full)), factor_(factor) {
        // Checked when the surface is made rather than at first use; a factor of 0 would leave
        // boxes with no pixels to divide by.
        if (factor < 1) throw std::invalid_argument("reduction factor below 1");
    }

    const SurfaceNormals& normals() const override {
        std::call_once(normalsOnce_, [this] {
            const SurfaceNormals& full = full_->normals();
            Field means = boxMeans(full.xyz.data(), full.width, full.height, 3, factor_, true);
            normals_ = {std::move(means), reducedLength(full.width, factor_), reducedLength(full.height, factor_)};
        });
        return normals_;
    }

    const IntegratedHeight& height(bool seamless) const override {
        Height& slot = seamless ? wrapped_ : free_;
        std::call_once(slot.once, [&] {
            const IntegratedHeight& full = full_->height(seamless);
            // Heights are one value a pixel in the layout of the normals, so the full normals
            // supply the width and height.
            const SurfaceNormals& size = full_->normals();
            // The range stays that of the full surface, because averaging normalised heights does
            // not change their unit: with a range of 8, a box mean of 0.5 is still 4 above the
            // lowest point. The reduced values may no longer reach 0 and 1.
            slot.height = {boxMeans(full.height.data(), size.width, size.height, 1, factor_), full.range};
        });
        return slot.height;
    }

private:
    struct Height {
        std::once_flag once;
        IntegratedHeight height;
    };

    // Shared ownership keeps the full surface alive until the reduced results have been made from
    // it.
    std::shared_ptr<const NormalSurface> full_;
    int factor_;
    mutable std::once_flag normalsOnce_;
    mutable SurfaceNormals normals_;
    mutable Height wrapped_;
    mutable Height free_;
};

}  // namespace

std::shared_ptr<const NormalSurface> reducedSurface(std::shared_ptr<const NormalSurface> surface, int factor) {
    return std::make_shared<ReducedSurface>(std::move(surface), factor);
}

std::shared_ptr<const NormalSurface> makeNormalSurface(const SourcePixels& source, SourceKind kind) {
    return std::make_shared<IntegratedSurface>(source, kind);
}

SourcePixels readAs(SourcePixels source, SourceKind kind) {
    // The new surface takes its own copy of the pixels, so the returned source keeps its samples
    // after the surface has dropped its own. For an image kind, any earlier surface is cleared.
    source.surface = isNormalMap(kind) ? makeNormalSurface(source, kind) : nullptr;
    return source;
}

}  // namespace corvane
