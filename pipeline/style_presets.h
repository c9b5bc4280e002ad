#pragma once

#include "pipeline/map_settings.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane {

/// A named set of five settings, applied to one kind's record in place.
struct StylePreset {
    std::string_view name;
    double searchRadius;
    double heightStrength;
    double aoIntensity;
    double blurRadius;
    double detailScale;
};

/// The five presets in their fixed order.
const std::array<StylePreset, 5>& stylePresets();

/// Position (1 to 5) of the preset called `name`, or 0 ("Custom") for any other text.
int presetIndexForName(std::string_view name);

/// Overwrites the preset's five fields; the other eight keep their values.
void applyPreset(const StylePreset& preset, MapSettings& settings);

}  // namespace corvane
