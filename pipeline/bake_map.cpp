#include "pipeline/map_pipeline.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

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

// One minus each value, for a height that stands where an inverted luminance would.
Field invertedField(const Field& field) {
    ArrayBuilder<float> builder(field.size());
    float* out = builder.data();
    parallelFor(field.size(), detail::pixelsPerTask(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(1 - static_cast<double>(field[i]));
    });
    return std::move(builder).finish();
}

// One chain per kind for every source; `heightOf(invert)` is where the chains
// start (a picture's luminance, or a normal map's integrated height) and
// `normalsOf(shaped)` makes the normal map's bytes.
template <class HeightOf, class NormalsOf>
BakeResult bakeChain(MapKind kind, int width, int height, const MapSettings& s, HeightOf heightOf, NormalsOf normalsOf) {
    requireFiniteSettings(s);
    const auto shape = [&](bool invert) {
        Shaped out;
        out.blurred = blurField(heightOf(invert), width, height, s.seamless, s.blurRadius);
        out.shaped = shapeLevels(out.blurred, s);
        return out;
    };
    switch (kind) {
        case MapKind::ao:
            // Raw height: no pre-blur and no levels for this kind.
            return BakeResult(width, height, ambientOcclusion(heightOf(s.invertHeight), width, height, s));
        case MapKind::height:
        case MapKind::bump:
            return BakeResult(width, height, shape(s.invertHeight).shaped);
        case MapKind::normal: {
            Field shaped = shape(s.invertHeight).shaped;
            Bytes normals = normalsOf(shaped);
            return BakeResult(width, height, std::move(shaped), std::move(normals));
        }
        case MapKind::roughness: {
            // Never inverted here: invertHeight sets the sense of the mapping instead.
            const Field shaped = shape(false).shaped;
            return BakeResult(width, height, roughnessFromHeight(shaped, s));
        }
        case MapKind::cavity: {
            const Shaped steps = shape(s.invertHeight);
            return BakeResult(width, height, cavityFromHeight(steps.shaped, steps.blurred, s));
        }
    }
    throw std::invalid_argument("unknown map kind");
}

template <class View>
BakeResult bakeFrom(MapKind kind, View rgba, int width, int height, const MapSettings& s) {
    return bakeChain(
        kind, width, height, s, [&](bool invert) { return luminance(rgba, width, height, invert); },
        [&](const Field& shaped) { return normalFromHeight(shaped, width, height, s.directXGreen, s.slopeStrength); });
}

// A normal map read as one: its own vectors are the normal map, in the
// convention the settings ask, and the height integrated from them starts
// every other chain.
BakeResult bakeFrom(MapKind kind, const NormalSurface& surface, const MapSettings& s) {
    const SurfaceNormals& normals = surface.normals();
    return bakeChain(
        kind, normals.width, normals.height, s,
        [&](bool invert) { return surfaceHeight(surface, s.seamless, invert); },
        [&](const Field&) { return encodeNormals(normals, s.directXGreen); });
}

}  // namespace

BakeResult bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings) {
    return bakeFrom(kind, rgba, width, height, settings);
}

BakeResult bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings) {
    return bakeFrom(kind, rgba, width, height, settings);
}

namespace {

template <class Bake>
std::optional<BakeResult> cancellableBake(const CancelToken& cancel, Bake bake) {
    const CancelScope scope(cancel);
    try {
        return bake();
    } catch (const BakeCancelled&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<BakeResult> bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel) {
    return cancellableBake(cancel, [&] { return bakeFrom(kind, rgba, width, height, settings); });
}

std::optional<BakeResult> bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel) {
    return cancellableBake(cancel, [&] { return bakeFrom(kind, rgba, width, height, settings); });
}

BakeResult bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings) {
    if (source.surface) return bakeFrom(kind, *source.surface, settings);
    if (source.rgba16) return bakeMap(kind, source.rgba16.view(), source.width, source.height, settings);
    return bakeMap(kind, source.rgba.view(), source.width, source.height, settings);
}

std::optional<BakeResult> bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings,
                                  const CancelToken& cancel) {
    if (source.surface) return cancellableBake(cancel, [&] { return bakeFrom(kind, *source.surface, settings); });
    if (source.rgba16) return bakeMap(kind, source.rgba16.view(), source.width, source.height, settings, cancel);
    return bakeMap(kind, source.rgba.view(), source.width, source.height, settings, cancel);
}

Field surfaceHeight(const NormalSurface& surface, bool seamless, bool invert) {
    const Field& integrated = surface.height(seamless).height;
    return invert ? invertedField(integrated) : integrated;
}

Bytes mapBytes(MapKind kind, const BakeResult& result) {
    if (kind == MapKind::normal && result.rgba()) return result.rgba();
    return fieldToGray(result.field());
}

}  // namespace corvane
