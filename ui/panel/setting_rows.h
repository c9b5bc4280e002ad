#pragma once

// The rows of the settings panel: which setting each slider and switch edits,
// with which label and unit, and for which kinds. A slider's range and scale
// are the pipeline's settings table's, which the command line's help reads too.

#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"

#include <QString>

#include <array>

namespace corvane {

/// A slider edits `field` through `scale`: the thumb stands at field × scale
/// in slider units, and each change stores position / scale. Range and scale
/// are taken from the field's entry in settingFields().
struct SliderRow {
    const char* label;
    double MapSettings::*field;
    double min;
    double max;
    double scale;
    const char* unit;  ///< after the rounded value: " px", "%" or nothing
};

enum class SliderId { searchRadius, heightStrength, aoIntensity, slopeStrength, blurRadius, detailScale, blackPoint, whitePoint, midtoneGamma, contrast };

const std::array<SliderRow, 10>& sliderRows();
const SliderRow& sliderRow(SliderId id);

struct SwitchRow {
    const char* label;
    bool MapSettings::*field;
};

enum class SwitchId { directXGreen, seamless, invertHeight };

const std::array<SwitchRow, 3>& switchRows();
const SwitchRow& switchRow(SwitchId id);

/// The value text: field × scale rounded half away from zero, in plain decimal, then the unit.
QString sliderValueText(const SliderRow& row, double fieldValue);

/// What the panel shows for a kind.
struct KindRows {
    bool occlusion;  ///< search radius, height strength, AO intensity
    bool normal;     ///< slope strength and the DirectX switch
    bool levels;     ///< the levels block and its histogram
    bool contrast;   ///< the contrast slider inside the levels block
};
KindRows rowsFor(MapKind kind);

}  // namespace corvane
