/*
 * Decides which folder each input's maps go to, and refuses a batch in which two inputs would
 * write to one place. Both planners walk the inputs in order, keep a hash from a case-folded name
 * to the input that claimed it, and throw UsageError at the first repeat. Targets come back in
 * input order, and a throw leaves the caller with no partial plan.
 */
#include "cli/output_layout.h"

#include "cli/argument_parser.h"
#include "codec/printable_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

namespace corvane::cli {

namespace {

// The input's stem, as {source} in file names, when it can name a folder
// inside the output folder: not empty, "." or "..", no control character,
// not longer than a file name may be. Anything else is refused rather than
// changed, so a subfolder's name always tells which input it holds.
QString subfolderName(const QString& input, const QString& outDir) {
    const QString stem = sourceStem(input);
    // The limit counts encoded bytes, not characters: in UTF-8 an "é" takes two. pathconf gives -1
    // when outDir does not exist yet, and 255 then stands in.
    const long limit = ::pathconf(QFile::encodeName(outDir).constData(), _PC_NAME_MAX);
    if (stem.isEmpty() || stem == u"." || stem == u".." || stem.contains(u'/') || holdsControlCharacter(stem) ||
        QFile::encodeName(stem).size() > (limit > 0 ? limit : 255)) {
        throw UsageError(QStringLiteral("%1: its name gives no usable folder name; rename it or bake it alone")
                             .arg(input.isEmpty() ? QStringLiteral("''") : printableText(input))
                             .toStdString());
    }
    return stem;
}

}  // namespace

std::vector<InputTarget> planTargets(const QStringList& inputs, const QString& outDir) {
    std::vector<InputTarget> targets;
    // A lone input skips subfolderName, so a name refused in a batch can still be baked alone, as
    // the refusal advises.
    if (inputs.size() == 1) {
        targets.push_back({inputs.front(), outDir});
        return targets;
    }
    QHash<QString, QString> inputBySubfolder;
    for (const QString& input : inputs) {
        const QString subfolder = subfolderName(input, outDir);
        // Only the key is folded: "Brick.png" and "brick.jpg" clash, while the subfolder keeps the
        // stem's own case.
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

std::vector<InputTarget> planFlatTargets(const QStringList& inputs, const QString& outDir,
                                         const std::function<QStringList(const QString& input)>& fileNames) {
    std::vector<InputTarget> targets;
    QHash<QString, QString> inputByFile;
    for (const QString& input : inputs) {
        for (const QString& name : fileNames(input)) {
            // One input's names share this hash too, so fileNames must not return a name twice for
            // an input, or the error gives that input as both sides.
            const QString key = name.toCaseFolded();
            if (const auto clash = inputByFile.constFind(key); clash != inputByFile.cend()) {
                throw UsageError(QStringLiteral("inputs %1 and %2 would both write %3 with --flat; "
                                                "rename one or bake them separately")
                                     .arg(*clash, input, name)
                                     .toStdString());
            }
            inputByFile.insert(key, input);
        }
        targets.push_back({input, outDir});
    }
    return targets;
}

}  // namespace corvane::cli
