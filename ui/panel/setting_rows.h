#pragma once

// The rows of the settings panel, in panel order: which setting each slider
// and switch edits, and the group that decides for which kinds it shows. A
// slider's label, unit, range and scale are the pipeline's settings table's,
// which the command line's help reads too. A new slider is a field in that
// table and one row here.

#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"

#include <QString>

#include <vector>

namespace corvane {

/// The groups of rows, each shown for some kinds.
enum class RowGroup {
    occlusion,  ///< ao only
    normal,     ///< normal only
    levels,     ///< every kind but ao: under the "Levels" heading, before the histogram
    contrast,   ///< roughness and cavity: the end of the levels block
    options,    ///< every kind: under the "Options" heading
};

/// Whether rows of `group` show for `kind`.
bool groupShownFor(RowGroup group, MapKind kind);
/// The heading a group's rows start under, when it opens a block ("Levels", "Options"); null otherwise.
const char* blockHeading(RowGroup group);
/// Whether the group belongs to the levels block, which the histogram closes.
inline bool inLevelsBlock(RowGroup group) { return group == RowGroup::levels || group == RowGroup::contrast; }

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
    RowGroup group;
};

struct SwitchRow {
    const char* label;
    bool MapSettings::*field;
    RowGroup group;
};

/// A row of the panel: a slider for a number field, a switch for a truth.
struct PanelRow {
    const SliderRow* slider = nullptr;
    const SwitchRow* toggle = nullptr;
    RowGroup group() const { return slider ? slider->group : toggle->group; }
};

/// Every row in panel order, and the sliders and switches among them, in the same order.
const std::vector<PanelRow>& panelRows();
const std::vector<SliderRow>& sliderRows();
const std::vector<SwitchRow>& switchRows();

/// A slider or switch by the field it edits: a handle for the page's menus
/// and for tests, which follows no order.
struct SliderId {
    double MapSettings::*field;
    static const SliderId searchRadius, heightStrength, aoIntensity, slopeStrength, blurRadius, detailScale, blackPoint,
        whitePoint, midtoneGamma, contrast;
};
struct SwitchId {
    bool MapSettings::*field;
    static const SwitchId directXGreen, seamless, invertHeight, referenceQuality;
};
inline constexpr SliderId SliderId::searchRadius{&MapSettings::searchRadius};
inline constexpr SliderId SliderId::heightStrength{&MapSettings::heightStrength};
inline constexpr SliderId SliderId::aoIntensity{&MapSettings::aoIntensity};
inline constexpr SliderId SliderId::slopeStrength{&MapSettings::slopeStrength};
inline constexpr SliderId SliderId::blurRadius{&MapSettings::blurRadius};
inline constexpr SliderId SliderId::detailScale{&MapSettings::detailScale};
inline constexpr SliderId SliderId::blackPoint{&MapSettings::blackPoint};
inline constexpr SliderId SliderId::whitePoint{&MapSettings::whitePoint};
inline constexpr SliderId SliderId::midtoneGamma{&MapSettings::midtoneGamma};
inline constexpr SliderId SliderId::contrast{&MapSettings::contrast};
inline constexpr SwitchId SwitchId::directXGreen{&MapSettings::directXGreen};
inline constexpr SwitchId SwitchId::seamless{&MapSettings::seamless};
inline constexpr SwitchId SwitchId::invertHeight{&MapSettings::invertHeight};
inline constexpr SwitchId SwitchId::referenceQuality{&MapSettings::referenceQuality};

/// The slider row of a field; raises std::logic_error for a field the panel has no row for.
const SliderRow& sliderRow(SliderId id);
/// Its position in sliderRows() or switchRows().
std::size_t rowIndex(SliderId id);
std::size_t rowIndex(SwitchId id);

/// The value text: field × scale rounded half away from zero, in plain decimal, then the unit.
QString sliderValueText(const SliderRow& row, double fieldValue);

}  // namespace corvane
