#include "cli/output_layout.h"

#include "cli/argument_parser.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace corvane::cli {

namespace {

// The input's stem, as {source} in file names.
QString subfolderName(const QString& input) { return sourceStem(input); }

}  // namespace

std::vector<InputTarget> planTargets(const QStringList& inputs, const QString& outDir) {
    std::vector<InputTarget> targets;
    if (inputs.size() == 1) {
        targets.push_back({inputs.front(), outDir});
        return targets;
    }
    QHash<QString, QString> inputBySubfolder;
    for (const QString& input : inputs) {
        const QString subfolder = subfolderName(input);
        const QString key = subfolder.toCaseFolded();
        if (const auto clash = inputBySubfolder.constFind(key); clash != inputBySubfolder.cend()) {
            throw UsageError(QStringLiteral("inputs %1 and %2 would both write to the subfolder '%3'; "
                                            "rename one or bake them separately")
                                 .arg(*clash, input, subfolder)
                                 .toStdString());
        }
        inputBySubfolder.insert(key, input);
        targets.push_back({input, QDir(outDir).filePath(subfolder)});
    }
    return targets;
}

}  // namespace corvane::cli
