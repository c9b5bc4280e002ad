/*
 * Builds a file dialog for each kind of request and answers through a future instead of blocking.
 * The public methods share one order: configure a new dialog, point it at the remembered folder
 * with startIn, then pass it to askFrom, which shows it and stores the folder of an accepted
 * answer. Cancelling yields an empty optional and leaves the stored folder alone. Without a
 * settings object the dialogs still work but remember nothing.
 */
#include "host/file_dialogs.h"

#include "codec/image_formats.h"
#include "pipeline/export_maps.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPromise>

#include <memory>

namespace corvane {

namespace {

// Joins with spaces, the form a Qt name filter takes inside its parentheses: png and jpg become
// "*.png *.jpg".
QString patternsOf(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    return patterns.join(u' ');
}

// The save dialog shows the files of the format about to be written (told by
// the suggested name's extension), so the ones an export would replace are in view.
QStringList saveFilters(const QString& suggestedName) {
    // Only the part after the last dot counts, in lower case: "rock.normal.PNG" gives ".png". The
    // dot is included because the format table's extensions are compared with it.
    const QString suffix = QLatin1Char('.') + QFileInfo(suggestedName).suffix().toLower();
    for (const MapFileFormatInfo& info : mapFileFormats()) {
        if (suffix == QString::fromUtf8(info.extension.data(), static_cast<qsizetype>(info.extension.size()))) {
            return {QStringLiteral("%1 (*%2)").arg(QString::fromUtf8(info.label.data(), static_cast<qsizetype>(info.label.size())), suffix),
                    QStringLiteral("All files (*)")};
        }
    }
    return {QStringLiteral("All files (*)")};
}

// Shows the dialog without a nested event loop and answers through a future:
// the chosen path, or nothing when the user cancels.
QFuture<std::optional<QString>> ask(QFileDialog* dialog) {
    // The slot below holds the promise, so it lives as long as the connection. If the window
    // destroys the dialog before an answer, the last reference goes and QPromise cancels the
    // future instead of leaving it pending.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise, answered](int result) {
        // A promise takes no result after finish(), and the dialog outlives this slot until
        // deleteLater() acts, so a repeated signal must be ignored.
        if (*answered) return;
        *answered = true;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) promise->addResult(chosen.front());
        else promise->addResult(std::nullopt);
        promise->finish();
        // Deferred because this runs inside the dialog's own signal.
        dialog->deleteLater();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return promise->future();
}

}  // namespace

QStringList openImageFilters() {
    // The desktop's GTK dialog matches patterns case-sensitively, and cameras
    // name their files IMG_0001.JPG: the upper-case spellings are listed too.
    QStringList extensions = readableImageExtensions();
    // Walks a fresh list, not the one being appended to, since growing a list during its own loop
    // would invalidate the iterators.
    for (const QString& extension : readableImageExtensions()) extensions << extension.toUpper();
    return {QStringLiteral("All supported images (%1)").arg(patternsOf(extensions)), QStringLiteral("All files (*)")};
}

namespace {

// Saving one map and choosing a folder for all of them share the export key, so either one sets
// where the other starts.
const QString kOpenFolder = QStringLiteral("dialogs/openFolder");
const QString kExportFolder = QStringLiteral("dialogs/exportFolder");
const QString kSettingsFolder = QStringLiteral("dialogs/settingsFolder");

QStringList settingsFilters() { return {QStringLiteral("Corvane settings (*.corvane.json)"), QStringLiteral("All files (*)")}; }

}  // namespace

void FileDialogs::startIn(QFileDialog* dialog, const QString& key) const {
    if (!settings_) return;
    const QString folder = settings_->value(key).toString();
    // A folder that has since been removed is passed over, and the dialog keeps its default
    // directory.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog->setDirectory(folder);
}

QFuture<std::optional<QString>> FileDialogs::askFrom(QFileDialog* dialog, const QString& key) {
    if (!settings_) return ask(dialog);
    const bool folders = dialog->fileMode() == QFileDialog::Directory;
    // The continuation captures its own copies rather than `this`, so an answer can still be
    // stored after the FileDialogs object is gone.
    std::shared_ptr<QSettings> settings = settings_;
    return ask(dialog).then([settings, key, folders](const std::optional<QString>& chosen) {
        if (chosen) {
            // A directory answer is itself the folder to keep; a file answer such as
            // /maps/rock.png keeps /maps.
            settings->setValue(key, folders ? *chosen : QFileInfo(*chosen).absolutePath());
            settings->sync();
        }
        return chosen;
    });
}

QFuture<std::optional<QString>> FileDialogs::openImage() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Open texture"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(openImageFilters());
    startIn(dialog, kOpenFolder);
    return askFrom(dialog, kOpenFolder);
}

QFuture<std::optional<QString>> FileDialogs::saveImage(const QString& title, const QString& suggestedName) {
    auto* dialog = new QFileDialog(window_, title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(saveFilters(suggestedName));
    startIn(dialog, kExportFolder);
    dialog->selectFile(suggestedName);  // in the folder the dialog starts in
    return askFrom(dialog, kExportFolder);
}

QFuture<std::optional<QString>> FileDialogs::chooseFolder() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Export all maps"));
    // Must be set before askFrom, which reads the mode to decide whether the answer is a folder or
    // a file in one.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    startIn(dialog, kExportFolder);
    return askFrom(dialog, kExportFolder);
}

QFuture<std::optional<QString>> FileDialogs::openSettings() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Open settings"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(settingsFilters());
    startIn(dialog, kSettingsFolder);
    return askFrom(dialog, kSettingsFolder);
}

QFuture<std::optional<QString>> FileDialogs::saveSettings(const QString& suggestedName) {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Save settings"));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(settingsFilters());
    startIn(dialog, kSettingsFolder);
    dialog->selectFile(suggestedName);
    return askFrom(dialog, kSettingsFolder);
}

}  // namespace corvane
