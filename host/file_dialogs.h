#pragma once

#include "studio/services.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

/// The open dialog's filters: "All supported images" with every extension the
/// codec reads, in lower and upper case (the bytes decide the format, so "All
/// files" is offered too).
QStringList openImageFilters();

/// The platform's file dialogs, shown as window-modal sheets of `window`
/// (native where the platform has them).
class FileDialogs final : public DialogService {
public:
    explicit FileDialogs(QWidget* window) : window_(window) {}

    QFuture<std::optional<QString>> openImage() override;
    QFuture<std::optional<QString>> saveImage(const QString& title, const QString& suggestedName) override;
    QFuture<std::optional<QString>> chooseFolder() override;

private:
    QPointer<QWidget> window_;
};

}  // namespace corvane
