#include "host/file_dialogs.h"

#include "codec/image_formats.h"

#include <QFileDialog>
#include <QPromise>

#include <memory>

namespace corvane {

namespace {

QString patternsOf(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    return patterns.join(u' ');
}

// The save dialog offers the five extensions maps have always been saved under.
QString saveFilter() { return QStringLiteral("Images (%1)").arg(patternsOf(imageFileExtensions())); }

// Shows the dialog without a nested event loop and answers through a future:
// the chosen path, or nothing when the user cancels.
QFuture<std::optional<QString>> ask(QFileDialog* dialog) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise, answered](int result) {
        if (*answered) return;
        *answered = true;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) promise->addResult(chosen.front());
        else promise->addResult(std::nullopt);
        promise->finish();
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
    for (const QString& extension : readableImageExtensions()) extensions << extension.toUpper();
    return {QStringLiteral("All supported images (%1)").arg(patternsOf(extensions)), QStringLiteral("All files (*)")};
}

QFuture<std::optional<QString>> FileDialogs::openImage() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Open texture"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(openImageFilters());
    return ask(dialog);
}

QFuture<std::optional<QString>> FileDialogs::saveImage(const QString& title, const QString& suggestedName) {
    auto* dialog = new QFileDialog(window_, title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(saveFilter());
    dialog->selectFile(suggestedName);
    return ask(dialog);
}

QFuture<std::optional<QString>> FileDialogs::chooseFolder() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Export all maps"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return ask(dialog);
}

}  // namespace corvane
