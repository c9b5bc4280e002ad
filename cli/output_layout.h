#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace corvane::cli {

/// Where one input's maps go.
struct InputTarget {
    QString input;   ///< the path as the user gave it
    QString folder;  ///< the folder its maps are written into
};

/// One input writes into `outDir` itself. Several inputs write into
/// subfolders of `outDir` named after each file's complete base name (the
/// name without its last extension: "brick.v2.png" → "brick.v2"). Two inputs
/// whose subfolders would coincide, compared without regard to case so that
/// the result is the same on every file system, raise UsageError, as does an
/// input whose base name cannot name a subfolder ("..png", "...png", one with
/// a control character): no file is ever written outside `outDir`.
std::vector<InputTarget> planTargets(const QStringList& inputs, const QString& outDir);

/// Every input writes into `outDir` itself (--flat). `fileNames` gives the
/// names of the files an input writes; two inputs that would write one name,
/// compared without regard to case, raise UsageError.
std::vector<InputTarget> planFlatTargets(const QStringList& inputs, const QString& outDir,
                                         const std::function<QStringList(const QString& input)>& fileNames);

}  // namespace corvane::cli
