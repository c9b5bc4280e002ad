#pragma once

#include <QLabel>

namespace corvane {

/// One line of text, cut with an ellipsis when it does not fit (at the end
/// unless told otherwise). Its natural width is the whole text, and it can
/// shrink to nothing, so it never widens its layout.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    /// The text as shown, after cutting.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    /// A cut text shows itself whole as the tooltip.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// The text, cut to what a line could ever show.
    QString measuredText() const;

    Qt::TextElideMode mode_;
};

}  // namespace corvane
