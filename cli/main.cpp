// corvane-bake: bakes material maps from texture images without a window.
#include "cli/argument_parser.h"
#include "cli/batch_run.h"
#include "cli/output_paths.h"
#include "cli/help_text.h"
#include "cli/stderr_silencer.h"
#include "cli/panel_range.h"
#include "codec/codec_error.h"
#include "codec/file_set.h"
#include "codec/printable_text.h"
#include "pipeline/parallel.h"
#include "process/usable_resources.h"
#include "recipe/recipe_file.h"

#include <QCoreApplication>

#include <iostream>

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// Qt's decoders warn on stderr ("libpng error: Read Error") besides failing;
// the reader's error text already gives the reason, on the one line we print.
void dropQtWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && qtDefaultHandler) qtDefaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
    qtDefaultHandler = qInstallMessageHandler(dropQtWarnings);
    // The pipeline's threads follow the CPUs this process may use (mask and quota).
    corvane::setUsableCpus(corvane::usableCpuCount());
    QCoreApplication app(argc, argv);  // image plugins need an application, not a display
    using namespace corvane::cli;
    try {
        const ParsedArguments parsed = parseArguments(app.arguments().mid(1));
        switch (parsed.action) {
            case Action::help:
                std::cout << helpText().toStdString();
                return 0;
            case Action::version:
                std::cout << versionText().toStdString() << '\n';
                return 0;
            case Action::recover: {
                int status = 0;
                for (const QString& folder : parsed.recoverFolders) {
                    try {
                        corvane::recoverFolder(folder);
                    } catch (const corvane::CodecError& e) {
                        std::cerr << "corvane-bake: " << corvane::printableText(std::string(e.what())) << '\n';
                        status = 1;
                    }
                }
                return status;
            }
            case Action::bake:
                refuseOutputsOverInputs(parsed.options);
                if (!parsed.options.quiet) {
                    for (const std::string& line : outsidePanelRangeLines(parsed.options)) {
                        std::cerr << "corvane-bake: " << corvane::printableText(line) << '\n';
                    }
                }
                if (!parsed.options.saveSettingsPath.isEmpty()) {
                    // The recipe first: without inputs, writing it is the whole run.
                    try {
                        corvane::writeRecipeFile(parsed.options.saveSettingsPath, recipeOf(parsed.options));
                    } catch (const corvane::CodecError& e) {
                        std::cerr << "corvane-bake: cannot write " << corvane::printableText(std::string(e.what())) << '\n';
                        return 1;
                    }
                    if (parsed.options.inputs.isEmpty()) return 0;
                }
                return runBatch(parsed.options, std::cout, programErr());
        }
    } catch (const UsageError& e) {
        std::cerr << "corvane-bake: " << corvane::printableText(std::string(e.what())) << '\n';
        return 2;
    }
    return 0;
}
