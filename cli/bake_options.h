#pragma once

#include "pipeline/export_maps.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/style_presets.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane::cli {

/// One --set FIELD=VALUE, already parsed for the field's type.
struct SettingAssignment {
    const SettingField* field = nullptr;
    double number = 0;   ///< the value of a number field
    bool truth = false;  ///< the value of a truth-value field
};

/// Everything a bake run needs, as the command line gave it.
struct BakeOptions {
    std::vector<MapKind> kinds;                  ///< in MapKind order, each once
    QString outDir = QStringLiteral(".");
    const StylePreset* preset = nullptr;         ///< none: the defaults stand
    std::vector<SettingAssignment> assignments;  ///< in command-line order
    bool histogramOnly = false;
    int threads = 0;                             ///< CPUs to use; 0: all the process may use
    bool quiet = false;
    ExportOptions exportOptions;                 ///< --name, --depth16, --base-colour, --orm
    QStringList inputs;
};

/// {source} of an input: its file's complete base name ("brick.v2.png" → "brick.v2").
QString sourceStem(const QString& input);

void applyAssignment(const SettingAssignment& assignment, MapSettings& settings);

/// The kind's defaults, then the preset's five fields, then every assignment in order.
MapSettings settingsFor(MapKind kind, const BakeOptions& options);

}  // namespace corvane::cli
