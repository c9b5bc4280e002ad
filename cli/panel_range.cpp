#include "cli/panel_range.h"

#include "pipeline/number_text.h"

#include <QString>

#include <map>
#include <utility>

namespace corvane::cli {

std::vector<std::string> outsidePanelRangeLines(const BakeOptions& options) {
    std::vector<std::string> lines;
    for (const SettingField& field : settingFields()) {
        if (!field.isNumber()) continue;
        const auto member = std::get<double MapSettings::*>(field.member);
        // The kinds holding each value outside the range, in kind order.
        std::map<double, std::vector<MapKind>> outside;
        for (MapKind kind : options.kinds) {
            const double value = settingsFor(kind, options).*member;
            // A kind's own default may lie beyond the shared slider (the
            // cavity's height strength): only a value someone gave is said.
            if (value == MapSettings::defaults(kind).*member) continue;
            if (value < field.panelMin || value > field.panelMax) outside[value].push_back(kind);
        }
        for (const auto& [value, kinds] : outside) {
            std::string line = std::string(field.name) + ' ' + shortestText(value);
            if (kinds.size() != options.kinds.size()) {
                line += " (";
                for (std::size_t i = 0; i < kinds.size(); ++i) line += (i ? ", " : "") + std::string(name(kinds[i]));
                line += ')';
            }
            // As --help gives the range.
            line += " is outside the panel's range (" + QString::number(field.panelMin).toStdString() + " to " +
                    QString::number(field.panelMax).toStdString() + "); baked as given";
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace corvane::cli
