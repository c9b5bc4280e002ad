/*
 * Draws a rounded label whose size follows its text. present() stores the look, asks for a new
 * layout only when the width can change, and repaints. sizeHint() and paintEvent() use the same
 * paddings and dot sizes and must stay in step, or the text no longer fits its pill.
 */
#include "ui/shell/pill.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kPaddingX = 10;
constexpr int kPaddingY = 4;
constexpr int kDotSize = 7;
constexpr int kDotGap = 7;
constexpr double kRadius = 20;  // wider than half the height: the ends are round

}  // namespace

Pill::Pill(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void Pill::present(const QString& text, QColor textColour, QColor fill, std::optional<QColor> dot) {
    if (text == text_ && textColour == textColour_ && fill == fill_ && dot == dot_) return;
    // The text and the presence of a dot decide the width; a change of colour alone needs only a
    // repaint.
    const bool resized = text != text_ || dot.has_value() != dot_.has_value();
    text_ = text;
    textColour_ = textColour;
    fill_ = fill;
    dot_ = dot;
    if (resized) updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    const QFontMetrics metrics(font());
    const int dotWidth = dot_ ? kDotSize + kDotGap : 0;
    // With a dot and a text 60 wide, the width is 20 + 14 + 60 = 94.
    return {kPaddingX * 2 + dotWidth + metrics.horizontalAdvance(text_), kPaddingY * 2 + metrics.height()};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // A pill 24 high gets a radius of 12, a half circle at each end.
    const double radius = std::min(kRadius, area.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(area, radius, radius);
    double x = kPaddingX;
    if (dot_) {
        painter.setBrush(*dot_);
        painter.drawEllipse(QRectF(x, (area.height() - kDotSize) / 2, kDotSize, kDotSize));
        x += kDotSize + kDotGap;
    }
    painter.setPen(textColour_);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, area.width() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace corvane
