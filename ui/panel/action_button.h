#pragma once

#include <QPushButton>

namespace corvane {

/// A push button for a narrow column: icon and text centred, the text
/// wrapped onto a second line at a word break when one line does not fit.
/// Its text() stays the whole text, one line, as the Parts give it.
class ActionButton : public QPushButton {
    Q_OBJECT

public:
    /// `text` and `disabledText` are the label's colours (the style sheet draws the rest).
    ActionButton(QRgb text, QRgb disabledText, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The room the label has inside the padding, and where it goes.
    QRect labelRect(int width, int height) const;
    /// The label's lines in `room` pixels at `font`: one, or two split at a space.
    QStringList lines(int room, const QFont& font) const;
    /// The button's font, or a smaller one where the text fits no two lines of `room`.
    QFont fittedFont(int room) const;

    QRgb text_;
    QRgb disabledText_;
};

}  // namespace corvane
