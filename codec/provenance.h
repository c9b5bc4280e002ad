#pragma once

// What made an exported file: the program, the source it was baked from, and
// the recipe (every kind's settings and the export options). Stored in the file
// itself, so that a later run can tell whether the file is still current.

#include "codec/writers/map_writer.h"
#include "pipeline/source_settings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

/// Which source a file was made from. Size and modification time (to the
/// nanosecond), not a hash of the content: a check costs one stat, where a
/// hash would read every source of a library again; an edited file changes
/// its time, and a copy without its times is baked again (the safe side).
struct SourceIdentity {
    QString name;                 ///< the file's name, without its folder
    std::int64_t bytes = -1;      ///< -1: not a file (a built-in example)
    std::int64_t modifiedNs = 0;  ///< since the epoch, UTC

    bool operator==(const SourceIdentity&) const = default;
};

/// The identity of the file at `path`, or nothing when it cannot be read.
std::optional<SourceIdentity> identifySource(const QString& path);

/// "Corvane 1.0.0": the tEXt Software every file carries.
QByteArray softwareText();

/// The iTXt keyword under which the provenance JSON is stored.
inline constexpr char kProvenanceKeyword[] = "Corvane settings";

struct Provenance {
    SourceIdentity source;
    /// The recipe the file was baked with: every kind's settings and the
    /// export options, as recipe JSON text (recipe/recipe.h).
    std::string recipe;
    /// What making the source tileable measured, when the recipe asked for it.
    std::optional<SeamScores> seam;
    /// For a normal-map source, the real range of the height map's integrated
    /// height (max − min, in pixel widths) that its 0..1 stands for.
    std::optional<double> heightRange = std::nullopt;
};

/// The provenance as one line of JSON, {"software", "source", "recipe"}, the
/// recipe's object inside it as is, "seam": {"before", "after"} and
/// "heightRange" when measured; equal provenances give equal bytes.
QByteArray provenanceJson(const Provenance& provenance);

/// Stored provenance JSON without what the bake measured (the seam scores, the height range):
/// what an up-to-date check compares with provenanceJson of a provenance
/// that has none. Text that is no JSON object comes back as it is.
QByteArray provenanceInputs(const QByteArray& stored);

/// The texts of a file made as `provenance` says.
std::vector<FileText> provenanceTexts(const Provenance& provenance);

}  // namespace corvane
