/*
 * Supplies the starting settings of each map kind and a table that lets code reach a setting by
 * its name. The table pairs a name with a pointer to a MapSettings member, so a caller finds the
 * row, checks isNumber() and then reads or writes that member on its own MapSettings object. The
 * table itself holds no current values.
 */
#include "pipeline/map_settings.h"

#include "pipeline/setting_limits.h"

namespace corvane {

MapSettings MapSettings::defaults(MapKind kind) {
    MapSettings s;  // the common values are the member initialisers
    switch (kind) {
        case MapKind::ao:
        case MapKind::height:
            break;
        case MapKind::normal:
            s.blurRadius = 1.0;
            break;
        case MapKind::bump:
            s.blurRadius = 1.0;
            s.detailScale = 1.4;
            break;
        case MapKind::roughness:
            s.blurRadius = 4.0;
            s.contrast = 1.2;
            // Makes roughnessFromHeight use the shaped value itself; with false it takes one minus
            // it.
            s.invertHeight = true;
            break;
        case MapKind::cavity:
            s.heightStrength = 1.2;
            s.detailScale = 1.6;
            break;
    }
    return s;
}

std::string_view hint(MapKind kind, const MapSettings& settings) {
    // The switch counts for normal maps alone; on another kind it leaves the table's hint in
    // place.
    if (kind == MapKind::normal && settings.directXGreen) return "Tangent-space RGB · DirectX Y−";
    return hint(kind);
}

// Rows fill SettingField by position, so values must follow its member order. A slider range is
// the limits times the scale: aoIntensity runs from 0.25 × 100 = 25 to 3.0 × 100 = 300. The array
// is static, so row pointers stay valid after the call.
const std::array<SettingField, 14>& settingFields() {
    static const std::array<SettingField, 14> fields{{
        {"searchRadius", &MapSettings::searchRadius, 2.0, 64.0, 1, "Search radius", " px", "how far occlusion looks for higher ground, in pixels", kMaxSearchRadius},
        {"heightStrength", &MapSettings::heightStrength, 0.05, 1.0, 100, "Height strength", "%", "how high the greys stand for occlusion and cavity"},
        {"aoIntensity", &MapSettings::aoIntensity, 0.25, 3.0, 100, "AO intensity", "%", "how dark the occlusion gets"},
        {"slopeStrength", &MapSettings::slopeStrength, 0.25, 8.0, 100, "Slope strength ×100", "%", "how steep the normal map's slopes are"},
        {"directXGreen", &MapSettings::directXGreen, 0, 0, 1, "DirectX (Y−) green channel", "", "the normal map's green pointing down, as DirectX reads it"},
        {"blurRadius", &MapSettings::blurRadius, 0.0, 20.0, 1, "Blur radius", " px", "the blur before the rest, in pixels", kMaxBlurRadius},
        {"detailScale", &MapSettings::detailScale, 0.2, 2.0, 100, "Detail scale", "%", "the stretch of the greys about mid-grey"},
        // The black point ends at 254 and the white point starts at 1, so the two can never both sit at an end.
        {"blackPoint", &MapSettings::blackPoint, 0.0, 254.0 / 255.0, 255, "Black point", "", "the input level that becomes black"},
        {"whitePoint", &MapSettings::whitePoint, 1.0 / 255.0, 1.0, 255, "White point", "", "the input level that becomes white"},
        {"midtoneGamma", &MapSettings::midtoneGamma, 0.2, 3.0, 100, "Midtone gamma", "%", "above 1 lightens the middle greys"},
        {"contrast", &MapSettings::contrast, 0.5, 2.0, 100, "Contrast", "%", "the stretch about mid-grey after the detail scale"},
        {"invertHeight", &MapSettings::invertHeight, 0, 0, 1, "Invert source height", "", "dark is high; for roughness, the sense of the mapping"},
        {"seamless", &MapSettings::seamless, 0, 0, 1, "Seamless / wrap edges", "", "wrap at the edges instead of clamping, for tiling textures"},
        {"referenceQuality", &MapSettings::referenceQuality, 0, 0, 1, "Reference quality", "", "occlusion from exact horizons over 64 azimuths, not the 12-direction search", 0, true},
    }};
    return fields;
}

const SettingField* findSettingField(std::string_view name) {
    for (const SettingField& field : settingFields()) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

}  // namespace corvane
