#include "pipeline/map_pipeline.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace corvane {

namespace {

// Non-finite settings have no meaningful map; refuse them before any work.
void requireFiniteSettings(const MapSettings& settings) {
    for (const SettingField& field : settingFields()) {
        if (!field.isNumber()) continue;
        const double value = settings.*std::get<double MapSettings::*>(field.member);
        if (!std::isfinite(value)) {
            throw std::invalid_argument("setting " + std::string(field.name) + " is not a finite number");
        }
    }
}

// The luminance → pre-blur → levels steps that several chains share, keeping
// the blurred field for the chains that need it.
struct Shaped {
    Field blurred;
    Field shaped;
};

template <class View>
Shaped shapeFromPixels(View rgba, int width, int height, bool invert, const MapSettings& s) {
    Shaped out;
    out.blurred = blurField(luminance(rgba, width, height, invert), width, height, s.seamless, s.blurRadius);
    out.shaped = shapeLevels(out.blurred, s);
    return out;
}

// One chain per kind for both source depths; only the luminance tells them apart.
template <class View>
BakeResult bakeFrom(MapKind kind, View rgba, int width, int height, const MapSettings& s) {
    requireFiniteSettings(s);
    switch (kind) {
        case MapKind::ao: {
            // Raw luminance: no pre-blur and no levels for this kind.
            const Field lum = luminance(rgba, width, height, s.invertHeight);
            return BakeResult(width, height, ambientOcclusion(lum, width, height, s));
        }
        case MapKind::height:
        case MapKind::bump:
            return BakeResult(width, height, heightFromPixels(rgba, width, height, s));
        case MapKind::normal: {
            Field shaped = shapeFromPixels(rgba, width, height, s.invertHeight, s).shaped;
            Bytes normals = normalFromHeight(shaped, width, height, s.directXGreen, s.slopeStrength);
            return BakeResult(width, height, std::move(shaped), std::move(normals));
        }
        case MapKind::roughness: {
            // Never inverted here: invertHeight sets the sense of the mapping instead.
            const Field shaped = shapeFromPixels(rgba, width, height, false, s).shaped;
            return BakeResult(width, height, roughnessFromHeight(shaped, s));
        }
        case MapKind::cavity: {
            const Shaped steps = shapeFromPixels(rgba, width, height, s.invertHeight, s);
            return BakeResult(width, height, cavityFromHeight(steps.shaped, steps.blurred, s));
        }
    }
    throw std::invalid_argument("unknown map kind");
}

}  // namespace

BakeResult bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings) {
    return bakeFrom(kind, rgba, width, height, settings);
}

BakeResult bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings) {
    return bakeFrom(kind, rgba, width, height, settings);
}

namespace {

template <class View>
std::optional<BakeResult> cancellableBake(MapKind kind, View rgba, int width, int height, const MapSettings& settings,
                                          const CancelToken& cancel) {
    const CancelScope scope(cancel);
    try {
        return bakeFrom(kind, rgba, width, height, settings);
    } catch (const BakeCancelled&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<BakeResult> bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel) {
    return cancellableBake(kind, rgba, width, height, settings, cancel);
}

std::optional<BakeResult> bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel) {
    return cancellableBake(kind, rgba, width, height, settings, cancel);
}

BakeResult bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings) {
    if (source.rgba16) return bakeMap(kind, source.rgba16.view(), source.width, source.height, settings);
    return bakeMap(kind, source.rgba.view(), source.width, source.height, settings);
}

std::optional<BakeResult> bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings,
                                  const CancelToken& cancel) {
    if (source.rgba16) return bakeMap(kind, source.rgba16.view(), source.width, source.height, settings, cancel);
    return bakeMap(kind, source.rgba.view(), source.width, source.height, settings, cancel);
}

Bytes mapBytes(MapKind kind, const BakeResult& result) {
    if (kind == MapKind::normal && result.rgba()) return result.rgba();
    return fieldToGray(result.field());
}

}  // namespace corvane
