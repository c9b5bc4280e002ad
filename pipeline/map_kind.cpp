/*
 * Keeps the fixed wording of the map kinds in one constant table, which the header's short
 * accessors and the name lookup below read through texts().
 */
#include "pipeline/map_kind.h"

namespace corvane {

namespace {

// One row per kind, in MapKind order.
constexpr std::array<MapKindTexts, kMapKindCount> kTexts{{
    {"ao", "Ambient occlusion", "AO", "ambient-occlusion", "White = exposed · Black = occluded", "Ambient occlusion"},
    {"height", "Height map", "Height", "height", "White = raised · Black = recessed", "Height"},
    {"normal", "Normal map", "Normal", "normal", "Tangent-space RGB · OpenGL Y+", "Normal"},
    {"bump", "Bump map", "Bump", "bump", "Grayscale height for bump mapping", "Height"},
    {"roughness", "Roughness", "Rough", "roughness", "Stylised estimate · dark = polished", "Roughness"},
    {"cavity", "Cavity / AO", "Cavity", "cavity", "Crevices dark · edges light", "Cavity"},
}};

}  // namespace

// The enumerator's value is the row number, so the rows must move with the enum; at() throws
// std::out_of_range for a value cast from outside it.
const MapKindTexts& texts(MapKind kind) { return kTexts.at(static_cast<std::size_t>(index(kind))); }

std::string mapFileName(MapKind kind) { return std::string(fileStem(kind)) + "-map.png"; }

// Matches case-sensitively: "ao" gives MapKind::ao, "AO" gives nullopt.
std::optional<MapKind> mapKindFromName(std::string_view text) {
    for (MapKind kind : kAllMapKinds) {
        if (name(kind) == text) return kind;
    }
    return std::nullopt;
}

}  // namespace corvane
