/*
 * Keeps the fixed table of style presets, finds a preset's position by name and copies its values
 * into a settings record.
 */
#include "pipeline/style_presets.h"

namespace corvane {

const std::array<StylePreset, 5>& stylePresets() {
    // Values follow the member order of StylePreset: "Soft" has search radius 32 and blur radius
    // 5.
    static constexpr std::array<StylePreset, 5> presets{{
        {"Soft", 32.0, 0.3, 0.8, 5.0, 0.7},
        {"Balanced", 20.0, 0.35, 1.2, 2.0, 1.0},
        {"Deep detail", 12.0, 0.45, 1.9, 1.0, 1.75},
        {"Stone / brick", 18.0, 0.4, 1.6, 2.0, 1.45},
        {"Wood / fabric", 8.0, 0.3, 1.0, 0.0, 1.15},
    }};
    return presets;
}

int presetIndexForName(std::string_view name) {
    const auto& presets = stylePresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Positions start at 1 because 0 stands for no match: "Balanced", at index 1, returns 2.
        if (presets[i].name == name) return static_cast<int>(i) + 1;
    }
    return 0;
}

void applyPreset(const StylePreset& preset, MapSettings& settings) {
    settings.searchRadius = preset.searchRadius;
    settings.heightStrength = preset.heightStrength;
    settings.aoIntensity = preset.aoIntensity;
    settings.blurRadius = preset.blurRadius;
    settings.detailScale = preset.detailScale;
}

}  // namespace corvane
