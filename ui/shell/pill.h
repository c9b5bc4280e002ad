#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

/// Text on a fully rounded fill, with an optional round dot before it:
/// the header's badge and its status pill.
class Pill : public QWidget {
    Q_OBJECT

public:
    explicit Pill(QWidget* parent = nullptr);

    void present(const QString& text, QColor textColour, QColor fill, std::optional<QColor> dot = std::nullopt);

    QString text() const { return text_; }
    QColor fill() const { return fill_; }
    std::optional<QColor> dot() const { return dot_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor textColour_;
    QColor fill_;
    std::optional<QColor> dot_;
};

}  // namespace corvane
