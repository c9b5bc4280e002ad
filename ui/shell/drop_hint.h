#pragma once

#include <QWidget>

namespace corvane {

/// Laid over the page while a file is dragged over the window: an accent
/// frame and "Drop to open" with the file's name, so the user sees that the
/// window takes it, or "Cannot open" and the name for a file it would refuse.
/// It lets every event through.
class DropHint : public QWidget {
    Q_OBJECT

public:
    explicit DropHint(QWidget* parent = nullptr);

    /// Shows the hint for `fileName`, over the whole parent.
    void showFor(const QString& fileName, bool opens);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool opens_ = true;
};

}  // namespace corvane
