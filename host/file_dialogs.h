#pragma once

#include "studio/services.h"

#include <memory>

#include <QPointer>
#include <QSettings>
#include <QWidget>

class QFileDialog;

namespace corvane {

/// The open dialog's filters: "All supported images" with every extension the
/// codec reads, in lower and upper case (the bytes decide the format, so "All
/// files" is offered too).
QStringList openImageFilters();

/// The platform's file dialogs, shown as window-modal sheets of `window`
/// (native where the platform has them). Each starts in the folder last
/// used, kept in `settings` between runs: the open dialog where a texture
/// was last opened from, the save and folder dialogs where maps last went.
class FileDialogs final : public DialogService {
public:
    explicit FileDialogs(QWidget* window, std::shared_ptr<QSettings> settings = nullptr)
        : window_(window), settings_(std::move(settings)) {}

    QFuture<std::optional<QString>> openImage() override;
    QFuture<std::optional<QString>> saveImage(const QString& title, const QString& suggestedName) override;
    QFuture<std::optional<QString>> chooseFolder() override;
    QFuture<std::optional<QString>> openSettings() override;
    QFuture<std::optional<QString>> saveSettings(const QString& suggestedName) override;

private:
    /// Points `dialog` at the folder kept under `key`, if it still exists.
    void startIn(QFileDialog* dialog, const QString& key) const;
    /// Shows `dialog` and keeps the folder of its answer under `key`.
    QFuture<std::optional<QString>> askFrom(QFileDialog* dialog, const QString& key);

    QPointer<QWidget> window_;
    std::shared_ptr<QSettings> settings_;
};

}  // namespace corvane
