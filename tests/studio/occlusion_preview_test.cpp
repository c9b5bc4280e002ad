// The occlusion preview keeps the exact map's tone and dark joints while a
// setting is dragged, where a plain bake of the reduced source reads far lighter.

#include "tests/studio/studio_fixture.h"

#include "pipeline/map_pipeline.h"
#include "pipeline/proxy.h"
#include "studio/occlusion_preview.h"

#include <cmath>
#include <functional>

namespace corvane::test {
namespace {

double meanGrey(const Field& field) {
    double sum = 0;
    for (float v : field) sum += std::round(std::clamp(double(v), 0.0, 1.0) * 255.0);
    return sum / static_cast<double>(field.size());
}

// The exact field reduced by box, for comparing pixel by pixel at the proxy's size.
std::vector<double> boxed(const Field& field, int width, int height, int factor) {
    const int w = reducedLength(width, factor), h = reducedLength(height, factor);
    std::vector<double> out(static_cast<std::size_t>(w) * h, 0.0), count(out.size(), 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t o = static_cast<std::size_t>(y / factor) * w + x / factor;
            out[o] += field[static_cast<std::size_t>(y) * width + x];
            count[o] += 1;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] /= count[i];
    return out;
}

double correlation(const std::vector<double>& a, const Field& b) {
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size(), mb /= a.size();
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// The one byte per pixel the studio keeps of a grey map.
Bytes greyOf(const Field& field) {
    const Bytes rgba = fieldToGray(field);
    std::vector<std::uint8_t> grey(rgba.size() / 4);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = rgba[i * 4];
    return Bytes(grey);
}

class OcclusionPreview : public StudioTest {};

// What the stage shows while an occlusion setting is dragged: the exact
// search at each box's middle pixel, or the exact map rescaled when only the
// intensity moves. Either keeps the map's tone and joints; a plain bake of
// the reduced source does not.
TEST_F(OcclusionPreview, KeepsTheExactMapsToneAndJointsAsSettingsMove) {
    loadBrick();
    const SourcePixels source = state().source()->pixels();
    const int factor = 4;
    const MapSettings atRest = MapSettings::defaults(MapKind::ao);
    const Field exactAtRest = bakeMap(MapKind::ao, source, atRest).field();
    ExactOcclusionAnchor anchor(ExactOcclusion{greyOf(exactAtRest), source.width, source.height, atRest});
    const SourcePixels proxy{reduceByBox(source.rgba.view(), source.width, source.height, factor), {},
                             reducedLength(source.width, factor), reducedLength(source.height, factor)};

    struct Edit {
        const char* name;
        std::function<void(MapSettings&)> apply;
    };
    const std::vector<Edit> edits{
        {"intensity 0.6", [](MapSettings& s) { s.aoIntensity = 0.6; }},
        {"intensity 2.5", [](MapSettings& s) { s.aoIntensity = 2.5; }},
        {"height strength 0.15", [](MapSettings& s) { s.heightStrength = 0.15; }},
        {"height strength 0.7", [](MapSettings& s) { s.heightStrength = 0.7; }},
        {"search radius 12", [](MapSettings& s) { s.searchRadius = 12; }},
        {"search radius 48", [](MapSettings& s) { s.searchRadius = 48; }},
        {"inverted", [](MapSettings& s) { s.invertHeight = true; }},
    };
    const double restMean = meanGrey(exactAtRest);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        MapSettings dragged = atRest;
        edit.apply(dragged);
        const Field exact = bakeMap(MapKind::ao, source, dragged).field();
        const Field preview = anchor.serves(dragged)
                                  ? anchor.rescaled(factor, dragged)
                                  : ambientOcclusionSampled(luminance(source.rgba.view(), source.width, source.height, dragged.invertHeight),
                                                            source.width, source.height, dragged, factor);
        ASSERT_EQ(preview.size(), proxy.rgba.size() / 4);
        const Field plain = bakeMap(MapKind::ao, proxy, settingsAtReduction(dragged, factor)).field();
        // The fixture shows the fault: a plain bake of the reduced source is far lighter.
        EXPECT_GT(meanGrey(plain) - meanGrey(exact), 3.0);
        EXPECT_NEAR(meanGrey(preview), meanGrey(exact), 3.0) << "plain proxy " << meanGrey(plain);
        // The joints are where the map has them (point samples carry the
        // map's own grain, which the box mean smooths away).
        EXPECT_GT(correlation(boxed(exact, source.width, source.height, factor), preview), 0.55);
        // It moves as the map does: lighter or darker than the map at rest.
        if (std::abs(meanGrey(exact) - restMean) > 2.0) {
            EXPECT_EQ(meanGrey(exact) > restMean, meanGrey(preview) > restMean);
        }
    }
}

// Only the intensity moving changes no horizon: the preview is the exact
// map rescaled, within the rounding of its 8 bits.
TEST_F(OcclusionPreview, AnIntensityChangeIsTheExactMapRescaled) {
    loadBrick();
    const SourcePixels source = state().source()->pixels();
    const MapSettings atRest = MapSettings::defaults(MapKind::ao);
    const Bytes g = greyOf(bakeMap(MapKind::ao, source, atRest).field());
    ExactOcclusionAnchor anchor(ExactOcclusion{g, source.width, source.height, atRest});
    MapSettings dragged = atRest;
    dragged.aoIntensity = 1.0;
    ASSERT_TRUE(anchor.serves(dragged));
    dragged.searchRadius = 30;
    EXPECT_FALSE(anchor.serves(dragged));
    dragged.searchRadius = atRest.searchRadius;
    const Field preview = anchor.rescaled(1, dragged);
    const Field exact = bakeMap(MapKind::ao, source, dragged).field();
    double worst = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        if (g[i] > 0) worst = std::max(worst, std::abs(double(preview[i]) - exact[i]));
    }
    // Half a level of the map at 1.5, seen at 1.0.
    EXPECT_LE(worst * 255.0, 0.5 / 1.5 + 1e-6);
}

}  // namespace
}  // namespace corvane::test
