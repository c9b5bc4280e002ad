#include "cli/output_paths.h"

#include "cli/argument_parser.h"
#include "codec/codec_error.h"
#include "codec/image_formats.h"
#include "codec/map_export.h"
#include "codec/source_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace corvane::cli {

namespace {

// A path as the file system would resolve it: the folder's links followed,
// the name itself kept, so that a file not made yet compares too.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

// One file by two names: the same inode, or, for a file not there yet, the
// same path (without regard to case, as the layout compares names).
bool sameFile(const QString& a, const QString& b) {
    struct stat first {}, second {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return resolved(a).compare(resolved(b), Qt::CaseInsensitive) == 0;
}

// A file there now whose first bytes a reader of the codec takes.
bool holdsImage(const QString& path) {
    QFile file;
    try {
        openRegularFile(file, path);
    } catch (const CodecError&) {
        return false;
    }
    return findImageFormat({file.read(64 << 10), QFileInfo(path).fileName()}) != nullptr;
}

struct OutputOption {
    const char* flag;
    const QString* path;
    const char* name;  ///< how the refusal asks for another
    bool file;         ///< a file (else the maps' folder)
};

}  // namespace

std::vector<InputTarget> allTargets(const BakeOptions& options) {
    if (!options.flat) return planTargets(options.inputs, options.outDir);
    return planFlatTargets(options.inputs, options.outDir, [&](const QString& input) {
        QStringList names;
        for (const PlannedFile& file : plannedFiles(options.kinds, options.exportOptions, sourceStem(input), settingsFor(MapKind::normal, options).directXGreen)) names << file.fileName;
        return names;
    });
}

void refuseOutputsOverInputs(const BakeOptions& options) {
    const OutputOption outputs[] = {
        {"--report", &options.reportPath, "give the report a file name", true},
        {"--save-settings", &options.saveSettingsPath, "give the settings a file name", true},
        {"--out", &options.outDir, "give the maps a folder", false},
    };
    const auto fail = [](const OutputOption& output, const QString& why) {
        throw UsageError(QStringLiteral("%1 %2: %3").arg(QLatin1String(output.flag), *output.path, why).toStdString());
    };
    for (const OutputOption& output : outputs) {
        if (output.path->isEmpty()) continue;
        const QString input = QStringLiteral("that is an input; ") + QLatin1String(output.name);
        for (const QString& each : options.inputs) {
            if (sameFile(*output.path, each)) fail(output, input);
        }
        // A texture the parser took as the value: it is no report, no settings file and no folder.
        if ((output.file || !QFileInfo(*output.path).isDir()) && holdsImage(*output.path)) fail(output, input);
    }
    if (!options.reportPath.isEmpty() && !options.saveSettingsPath.isEmpty() && sameFile(options.reportPath, options.saveSettingsPath)) {
        fail(outputs[0], QStringLiteral("--save-settings writes that file"));
    }
    if (options.histogramOnly || options.inputs.isEmpty()) return;
    for (const InputTarget& target : allTargets(options)) {
        for (const PlannedFile& file : plannedFiles(options.kinds, options.exportOptions, sourceStem(target.input), settingsFor(MapKind::normal, options).directXGreen)) {
            const QString written = QDir(target.folder).filePath(file.fileName);
            for (const OutputOption& output : outputs) {
                if (output.file && !output.path->isEmpty() && sameFile(*output.path, written)) fail(output, QStringLiteral("the bake writes that file"));
            }
        }
    }
}

}  // namespace corvane::cli
