#include "host/file_dialogs.h"

#include <QFileDialog>
#include <QPromise>

#include <memory>

namespace corvane {

namespace {

QString imageFilter() {
    QStringList patterns;
    for (const QString& extension : imageFileExtensions()) patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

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

QFuture<std::optional<QString>> FileDialogs::openImage() {
    auto* dialog = new QFileDialog(window_, QStringLiteral("Open texture"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    return ask(dialog);
}

QFuture<std::optional<QString>> FileDialogs::saveImage(const QString& title, const QString& suggestedName) {
    auto* dialog = new QFileDialog(window_, title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(imageFilter());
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
