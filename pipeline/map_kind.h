#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

/// The six output maps, in their fixed order. Every list of kinds follows it.
enum class MapKind { ao, height, normal, bump, roughness, cavity };

inline constexpr int kMapKindCount = 6;
inline constexpr std::array<MapKind, kMapKindCount> kAllMapKinds{
    MapKind::ao, MapKind::height, MapKind::normal, MapKind::bump, MapKind::roughness, MapKind::cavity};

/// The texts of one kind.
struct MapKindTexts {
    std::string_view name;        ///< identifier as the command line spells it ("ao")
    std::string_view label;       ///< long display name ("Ambient occlusion")
    std::string_view shortLabel;  ///< chips, thumbnails, reset tooltip ("AO")
    std::string_view fileStem;    ///< exported file names ("ambient-occlusion")
    std::string_view hint;        ///< reading aid in the stage caption
    std::string_view settingsHeading;  ///< heading over the kind's own settings; height and bump share one
};

/// Position of the kind in the fixed order, from 0.
constexpr int index(MapKind kind) { return static_cast<int>(kind); }

const MapKindTexts& texts(MapKind kind);
inline std::string_view name(MapKind kind) { return texts(kind).name; }
inline std::string_view label(MapKind kind) { return texts(kind).label; }
inline std::string_view shortLabel(MapKind kind) { return texts(kind).shortLabel; }
inline std::string_view fileStem(MapKind kind) { return texts(kind).fileStem; }
inline std::string_view hint(MapKind kind) { return texts(kind).hint; }
inline std::string_view settingsHeading(MapKind kind) { return texts(kind).settingsHeading; }

/// The name a kind's map has when written with the others into one folder:
/// fileStem + "-map.png".
std::string mapFileName(MapKind kind);

/// The kind whose `name` is exactly `text`, if any.
std::optional<MapKind> mapKindFromName(std::string_view text);

}  // namespace corvane
