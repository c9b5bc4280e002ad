/*
 * Divides the baked intensity out of an exact grey map once per reduction factor, keeps that
 * table, and multiplies it by each intensity asked for later. serves has to hold before rescaled
 * is called, since rescaled checks neither the byte count nor the intensity it divides by. The
 * mutex guards the tables alone; the exact map is only read.
 */
#include "studio/occlusion_preview.h"

#include "pipeline/parallel.h"
#include "pipeline/proxy.h"

#include <algorithm>

namespace corvane {

namespace {

// Rows of reduced pixels per task: a few operations a pixel.
constexpr std::size_t kRowsPerTask = 16;

std::vector<double> reducedFraction(const ExactOcclusion& exact, int factor) {
    const double intensity = exact.bakedWith.aoIntensity;
    const auto w = static_cast<std::size_t>(exact.width);
    const auto h = static_cast<std::size_t>(exact.height);
    const auto f = static_cast<std::size_t>(factor);
    const auto outW = static_cast<std::size_t>(reducedLength(exact.width, factor));
    const auto outH = static_cast<std::size_t>(reducedLength(exact.height, factor));
    std::vector<double> out(outW * outH);
    const std::uint8_t* grey = exact.grey.data();
    parallelFor(outH, kRowsPerTask, [&](std::size_t oy0, std::size_t oy1) {
        for (std::size_t oy = oy0; oy < oy1; ++oy) {
            const std::size_t y1 = std::min(h, (oy + 1) * f);
            for (std::size_t ox = 0; ox < outW; ++ox) {
                const std::size_t x1 = std::min(w, (ox + 1) * f);
                double sum = 0;
                for (std::size_t y = oy * f; y < y1; ++y) {
                    for (std::size_t x = ox * f; x < x1; ++x) sum += 1.0 - grey[y * w + x] / 255.0;
                }
                // Counts the pixels really summed, so a box cut by the edge is not darkened or
                // lightened: at factor 4, a box starting at column 8 of 10 has 2 columns.
                const double count = static_cast<double>((y1 - oy * f) * (x1 - ox * f));
                // Grey 102 is 0.6 occluded; baked at intensity 1.5 that stores 0.4, and intensity
                // 2 later gives 1 − 0.8 = 0.2.
                out[oy * outW + ox] = sum / count / intensity;
            }
        }
    });
    return out;
}

}  // namespace

bool sameHorizons(const MapSettings& a, const MapSettings& b) {
    // Levelling the intensity first leaves the comparison to cover every other setting.
    MapSettings withB = a;
    withB.aoIntensity = b.aoIntensity;
    return withB == b;
}

bool ExactOcclusionAnchor::serves(const MapSettings& settings) const {
    const bool whole = exact_.grey.size() == static_cast<std::size_t>(exact_.width) * static_cast<std::size_t>(exact_.height);
    return whole && exact_.bakedWith.aoIntensity > 0 && sameHorizons(settings, exact_.bakedWith);
}

Field ExactOcclusionAnchor::rescaled(int factor, const MapSettings& settings) {
    std::vector<double>* fraction = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = fractionByFactor_.find(factor);
        // Built under the lock, so a second caller for the same factor waits instead of repeating
        // the work.
        if (it == fractionByFactor_.end()) it = fractionByFactor_.emplace(factor, reducedFraction(exact_, factor)).first;
        // Usable after unlocking: map entries keep their address when others are inserted, and
        // none is changed or erased.
        fraction = &it->second;
    }
    const std::size_t n = fraction->size();
    ArrayBuilder<float> out(n);
    float* ao = out.data();
    const double intensity = settings.aoIntensity;
    const auto width = static_cast<std::size_t>(reducedLength(exact_.width, factor));
    parallelFor(n / std::max<std::size_t>(1, width), kRowsPerTask, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t i = y0 * width; i < y1 * width; ++i) {
            ao[i] = static_cast<float>(std::clamp(1.0 - (*fraction)[i] * intensity, 0.0, 1.0));
        }
    });
    return std::move(out).finish();
}

}  // namespace corvane
