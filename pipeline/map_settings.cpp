#include "pipeline/map_settings.h"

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
    if (kind == MapKind::normal && settings.directXGreen) return "Tangent-space RGB · DirectX Y−";
    return hint(kind);
}

const std::array<SettingField, 13>& settingFields() {
    static const std::array<SettingField, 13> fields{{
        {"searchRadius", &MapSettings::searchRadius, 2.0, 64.0, 1},
        {"heightStrength", &MapSettings::heightStrength, 0.05, 1.0, 100},
        {"aoIntensity", &MapSettings::aoIntensity, 0.25, 3.0, 100},
        {"slopeStrength", &MapSettings::slopeStrength, 0.25, 8.0, 100},
        {"directXGreen", &MapSettings::directXGreen},
        {"blurRadius", &MapSettings::blurRadius, 0.0, 20.0, 1},
        {"detailScale", &MapSettings::detailScale, 0.2, 2.0, 100},
        // The black point ends at 254 and the white point starts at 1, so the two can never both sit at an end.
        {"blackPoint", &MapSettings::blackPoint, 0.0, 254.0 / 255.0, 255},
        {"whitePoint", &MapSettings::whitePoint, 1.0 / 255.0, 1.0, 255},
        {"midtoneGamma", &MapSettings::midtoneGamma, 0.2, 3.0, 100},
        {"contrast", &MapSettings::contrast, 0.5, 2.0, 100},
        {"invertHeight", &MapSettings::invertHeight},
        {"seamless", &MapSettings::seamless},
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
