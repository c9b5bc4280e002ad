#pragma once

#include <QLabel>

namespace corvane {

/// One line of text, cut at the end with an ellipsis when it does not fit.
/// Its natural width is the whole text, and it can shrink to nothing.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// The text as shown, after cutting.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
