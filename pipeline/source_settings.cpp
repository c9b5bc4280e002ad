/*
 * Holds the table of source settings and the lookups, refusals and score text built on it. Callers
 * walk the rows or find one by name, then test a number against that row's range or turn a text
 * into a source kind. Refusals come back as text instead of being thrown, and an empty optional
 * means the value is accepted.
 */
#include "pipeline/source_settings.h"

#include "pipeline/number_text.h"

#include <array>
#include <cmath>

namespace corvane {

namespace {

// Rows refer to each other by name: makeTileable names blendWidth as the value its flag sets, and
// blendWidth names makeTileable as the switch it needs. Renaming one means changing both. The
// initialisers are positional, so their order must follow the members of SourceSettingRow.
const std::array kRows{
    SourceSettingRow{
        "makeTileable", &SourceSettings::makeTileable, "make-tileable", "[=WIDTH]",
        "make each input tile before its maps are baked: its lighting's\n"
        "jump at the borders removed, the detail across them mended by a\n"
        "cut through a band WIDTH of the size wide (0.02 to 0.5, default\n"
        "0.15); prints the seam score before and after with -v",
        "Make tileable", 0, 0, 1, {}, "blendWidth"},
    SourceSettingRow{"blendWidth", &SourceSettings::blendWidth, "", "", "", "Blend width", 0.02, 0.5, 100, " %", {},
                     "makeTileable"},
    SourceSettingRow{
        "delight", &SourceSettings::delight, "delight", "STRENGTH",
        "divide out this much (0 to 1, default 0) of the lighting estimated\n"
        "from the input's own occlusion, normals and broad fall-off, before\n"
        "the maps and the base colour file; colour ratios are kept",
        "De-light", 0, 1, 100, " %"},
    SourceSettingRow{
        "kind", &SourceSettings::kind, "source-kind", "KIND",
        "read each input as an image whose brightness is the height (image,\n"
        "the default) or as a tangent-space normal map with green up\n"
        "(normal-gl) or down (normal-dx): its height is integrated from its\n"
        "vectors and the normal map written is its own vectors",
        "Read source as"},
};

// One decimal, rounded half away from zero as every number shown is.
std::string oneDecimal(double value) {
    // Non-finite and very large scores share one symbol, which also keeps the value within what
    // lround can return.
    if (!std::isfinite(value) || value > 1e6) return "∞";
    // Works in whole tenths: 4.76 becomes 48, split into 4 and 8 for "4.8".
    const long tenths = std::lround(value * 10);
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10);
}

}  // namespace

std::string seamText(const SeamScores& seam) { return oneDecimal(seam.before) + " → " + oneDecimal(seam.after); }

// The table has static storage, so the span and the row pointers from findSourceSetting stay
// valid.
std::span<const SourceSettingRow> sourceSettingRows() { return kRows; }

const SourceSettingRow* findSourceSetting(std::string_view name) {
    for (const SourceSettingRow& row : kRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::variant<SourceKind, std::string> sourceKindOrRefusal(std::string_view text) {
    if (const auto kind = sourceKindFromName(text)) return *kind;
    std::string names;
    // The list is built from the table, so a new kind appears in the message without a change
    // here.
    for (const SourceKindTexts& entry : kSourceKinds) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return "unknown source kind '" + std::string(text) + "' (" + names + ")";
}

std::optional<std::string> sourceSettingRefusal(const SourceSettingRow& row, double value) {
    // NaN must be caught first, since it would fail both comparisons below and count as accepted.
    if (!std::isfinite(value)) return "not a finite number";
    if (value < row.min || value > row.max) {
        return shortestText(value) + " is not from " + shortestText(row.min) + " to " + shortestText(row.max);
    }
    return std::nullopt;
}

}  // namespace corvane
