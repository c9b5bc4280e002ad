#pragma once

// What is done to the source before any map is baked from it, and the one
// table that declares each setting for every front end: the settings file's
// "source" section, corvane-bake's flags and help, and the panel's Source
// group read sourceSettingRows(). A new setting is a member here and a row
// there. With every step off nothing is computed: the maps and the base
// colour file are baked from the source's own bytes.

#include "pipeline/source_kind.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

struct SourceSettings {
    /// Make the source tile: remove the low-frequency jump at its borders
    /// (periodic-plus-smooth decomposition), then mend the detail across the
    /// wrap with a minimum-error cut through a band of content half a period away.
    bool makeTileable = false;
    /// The band the cut may wander in, as a fraction of the image's size.
    double blendWidth = 0.15;
    /// How much of the estimated lighting to divide out of the colour, 0 to 1.
    double delight = 0;
    /// How the pixels are read: a picture, or a normal map whose height is
    /// integrated from its vectors. Changes no pixel.
    SourceKind kind = SourceKind::image;

    /// Whether any step changes the pixels; false: the source is baked as it is.
    bool changesPixels() const { return makeTileable || delight > 0; }

    bool operator==(const SourceSettings&) const = default;
};

/// What making a source tileable did to its seams (seamScore in
/// prepare/seam_score.h): the score before and after. Kept beside the
/// settings, as the window, corvane-bake's lines and report and every file's
/// provenance tell it.
struct SeamScores {
    double before = 1;
    double after = 1;

    bool operator==(const SeamScores&) const = default;
};

/// "4.8 → 1.1": both scores to one decimal, as every front end shows them.
std::string seamText(const SeamScores& seam);

/// One source setting: its type is its member's (a switch, a number in
/// [min, max], or a choice of kSourceKinds by name).
struct SourceSettingRow {
    using Member = std::variant<bool SourceSettings::*, double SourceSettings::*, SourceKind SourceSettings::*>;

    std::string_view name;  ///< the settings file's key and the member's name: "makeTileable"
    Member member;
    /// corvane-bake's long option without "--"; empty: set through the flag
    /// of the row whose `valueRow` names this one.
    std::string_view flag;
    /// After the flag in the help: the argument ("STRENGTH"), in brackets
    /// when optional ("[=WIDTH]"); empty for a switch without one.
    std::string_view valueName;
    /// The help beside the flag: lines joined by '\n', each under 80 columns with the indent.
    std::string_view help;
    std::string_view label;  ///< the panel's row: "Make tileable"
    double min = 0;          ///< a number's accepted range, which the panel offers too
    double max = 0;
    /// The panel shows a number × panelScale, in whole steps ("15 %").
    double panelScale = 1;
    std::string_view unit = {};  ///< after the panel's value: " %"
    /// A switch's optional value: the number row it sets ("--make-tileable=0.2" sets blendWidth).
    std::string_view valueRow = {};
    /// The switch a number needs: the panel offers it only while that switch is on.
    std::string_view enabledBy = {};

    bool isNumber() const { return std::holds_alternative<double SourceSettings::*>(member); }
    bool isChoice() const { return std::holds_alternative<SourceKind SourceSettings::*>(member); }
};

/// Every source setting, in the order help and panel show them.
std::span<const SourceSettingRow> sourceSettingRows();
/// The row called `name`, or null.
const SourceSettingRow* findSourceSetting(std::string_view name);
/// The kind called `text`, or why it is none: "unknown source kind 'x'
/// (image, normal-gl, normal-dx)".
std::variant<SourceKind, std::string> sourceKindOrRefusal(std::string_view text);

/// Why `value` cannot be the number `row` holds ("0.7 is not from 0.02 to
/// 0.5", "not a finite number"), or nothing.
std::optional<std::string> sourceSettingRefusal(const SourceSettingRow& row, double value);

}  // namespace corvane
