#pragma once

#include "pipeline/map_kind.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace corvane {

/// The parameters of one map kind. The panel offers limited ranges, but every
/// computation accepts any value and guards itself.
struct MapSettings {
    double searchRadius = 24.0;    ///< occlusion search, pixels
    double heightStrength = 0.35;  ///< occlusion and cavity contrast
    double aoIntensity = 1.5;      ///< occlusion darkening
    double slopeStrength = 2.0;    ///< normal map steepness
    bool directXGreen = false;     ///< negate the normal map's green
    double blurRadius = 2.0;       ///< pre-blur, pixels, rounded where used
    double detailScale = 1.0;      ///< stretch about mid-grey
    double blackPoint = 0.0;       ///< input level mapped to 0
    double whitePoint = 1.0;       ///< input level mapped to 1
    double midtoneGamma = 1.0;     ///< output = input ^ (1 / gamma)
    double contrast = 1.0;         ///< stretch about mid-grey, after detail
    bool invertHeight = false;     ///< invert luminance; roughness: sense of the mapping
    bool seamless = true;          ///< wrap at the edges instead of clamping
    bool referenceQuality = false; ///< occlusion from exact horizons over 64 azimuths

    /// A fresh record with the defaults of `kind`.
    static MapSettings defaults(MapKind kind);

    friend bool operator==(const MapSettings&, const MapSettings&) = default;
};

/// The reading aid of a map baked with `settings`: the kind's hint, except
/// that a DirectX normal map says so.
std::string_view hint(MapKind kind, const MapSettings& settings);

/// One field of MapSettings, for code that edits settings by name
/// (command line, panel, settings files, tests): everything said about it
/// anywhere, so a new setting is a member and one row here (and its place
/// in the panel's order).
struct SettingField {
    std::string_view name;
    std::variant<double MapSettings::*, bool MapSettings::*> member;
    double panelMin = 0;  ///< range the panel offers (numbers only)
    double panelMax = 0;
    /// The panel's slider shows and moves field × panelScale: whole units
    /// from panelMin × panelScale to panelMax × panelScale.
    double panelScale = 1;
    std::string_view label;  ///< the panel's: "Search radius"
    std::string_view unit;   ///< after the panel's rounded value: " px", "%" or nothing
    std::string_view help;   ///< what it does, in a few words, as --help lists it
    /// The largest value a bake accepts once rounded to whole pixels; 0: any
    /// finite number (the computations guard themselves).
    std::int64_t acceptedMax = 0;
    /// A switch added after files were first written: settings files (and
    /// so the provenance every map carries) name it only while it is on, so
    /// maps baked without it keep their bytes.
    bool namedOnlyWhenOn = false;

    bool isNumber() const { return std::holds_alternative<double MapSettings::*>(member); }
};

/// The fourteen fields, in declaration order.
const std::array<SettingField, 14>& settingFields();

/// The field called `name`, or nullptr.
const SettingField* findSettingField(std::string_view name);

}  // namespace corvane
