#pragma once

#include "cli/shard.h"
#include "pipeline/export_maps.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/style_presets.h"
#include "recipe/recipe.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane::cli {

/// One --set [KIND.]FIELD=VALUE, already parsed for the field's type.
struct SettingAssignment {
    std::optional<MapKind> kind;  ///< none: every kind
    const SettingField* field = nullptr;
    double number = 0;   ///< the value of a number field
    bool truth = false;  ///< the value of a truth-value field
};

/// Everything a bake run needs, as the command line gave it.
struct BakeOptions {
    std::vector<MapKind> kinds;                  ///< in MapKind order, each once
    QString outDir = QStringLiteral(".");
    /// --settings: what the preset and the assignments apply to; every kind's defaults without it.
    Recipe base;
    const StylePreset* preset = nullptr;         ///< none: the base stands
    std::vector<SettingAssignment> assignments;  ///< in command-line order
    bool histogramOnly = false;
    int threads = 0;                             ///< CPUs to use; 0: all the process may use
    bool quiet = false;
    bool verbose = false;                        ///< a line per kind besides the line per input
    bool update = false;                         ///< skip inputs whose files are all current
    bool flat = false;                           ///< every input's files in outDir itself
    Shard shard;                                 ///< the part of the inputs this run bakes
    QString reportPath;                          ///< JSON lines per input; empty: none
    ExportOptions exportOptions;                 ///< the base's, overridden by the export options given (exportOptionRows())
    SourceSettings source;                       ///< the base's, overridden by the source flags given (sourceSettingRows())
    QString saveSettingsPath;                    ///< --save-settings: write the recipe here first
    QStringList inputs;
};

/// {source} of an input: its file's complete base name ("brick.v2.png" → "brick.v2").
QString sourceStem(const QString& input);

void applyAssignment(const SettingAssignment& assignment, MapSettings& settings);

/// The kind's settings in the base, then the preset's five fields, then every
/// assignment to all kinds or to this one, in order.
MapSettings settingsFor(MapKind kind, const BakeOptions& options);

/// What the options bake, as a recipe: every kind's settings (also kinds not
/// baked) and the export options.
Recipe recipeOf(const BakeOptions& options);

}  // namespace corvane::cli
