#include "cli/bake_options.h"

#include <QFileInfo>

#include <type_traits>
#include <variant>

namespace corvane::cli {

void applyAssignment(const SettingAssignment& assignment, MapSettings& settings) {
    std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), double MapSettings::*>) {
                settings.*member = assignment.number;
            } else {
                settings.*member = assignment.truth;
            }
        },
        assignment.field->member);
}

MapSettings settingsFor(MapKind kind, const BakeOptions& options) {
    MapSettings settings = MapSettings::defaults(kind);
    if (options.preset) applyPreset(*options.preset, settings);
    for (const SettingAssignment& assignment : options.assignments) applyAssignment(assignment, settings);
    return settings;
}

QString sourceStem(const QString& input) {
    const QFileInfo info(input);
    // ".png" has no base name; its own name stands in.
    const QString stem = info.completeBaseName();
    return stem.isEmpty() ? info.fileName() : stem;
}

}  // namespace corvane::cli
