#include "ui/controls/slider.h"

#include "ui/controls/keyboard_focus.h"
#include "ui/theme/theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double kTopGap = 6;
constexpr double kTrackThickness = 3;
constexpr double kThumbRadius = 7;
// The halo sets the height of the track band and how far the track stays
// from the sides, so the halo is never cut at either end.
constexpr double kHaloRadius = 12;
constexpr double kTrackBand = 2 * kHaloRadius;
// Keyboard steps are a fraction of the range: the slider has no steps of its own.
constexpr double kKeyStep = 0.01;

constexpr int kTextGap = 8;  // between the label and the value text

constexpr int kPressedHaloAlpha = 0x3D;
constexpr int kHoverHaloAlpha = 0x1A;

QFont labelFont() { return theme::font(12); }
QFont valueFont() { return theme::font(12, 600); }

QColor withAlpha(QRgb rgb, int alpha) {
    QColor c = theme::colour(rgb);
    c.setAlpha(alpha);
    return c;
}

}  // namespace

Slider::Slider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Slider::present(const QString& labelText, const QString& valueText, double value, double min, double max) {
    if (labelText == labelText_ && valueText == valueText_ && value == value_ && min == min_ && max == max_) return;
    labelText_ = labelText;
    valueText_ = valueText;
    value_ = value;
    min_ = min;
    max_ = max;
    setAccessibleName(labelText_);
    setAccessibleDescription(valueText_);
    update();
}

QRectF Slider::trackRect() const {
    const double textRow = QFontMetrics(labelFont()).height();
    const double centreY = kTopGap + textRow + kHaloRadius;
    const double width = std::max(0.0, this->width() - 2 * kHaloRadius);
    return {kHaloRadius, centreY - kTrackThickness / 2, width, kTrackThickness};
}

QPointF Slider::thumbCentre() const {
    const QRectF track = trackRect();
    double fraction = 0;
    // The stored value may lie outside the range (the owner keeps what it was
    // given); the thumb then stands at the nearer end.
    if (max_ > min_ && std::isfinite(value_)) fraction = std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
    return {track.left() + fraction * track.width(), track.center().y()};
}

double Slider::positionAt(double x) const {
    const QRectF track = trackRect();
    if (track.width() <= 0) return min_;
    const double fraction = (x - track.left()) / track.width();
    // The ends give the range's ends exactly, not a rounding of min + (max − min).
    if (fraction <= 0) return min_;
    if (fraction >= 1) return max_;
    return std::clamp(min_ + fraction * (max_ - min_), min_, max_);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track = trackRect();
    const double textRow = track.center().y() - kHaloRadius - kTopGap;
    // The texts line up with the panel's other rows; only the track keeps clear of the sides.
    const QRectF textRect(0, kTopGap, width(), textRow);

    // The value text keeps its full width; a long label gives way with an ellipsis.
    p.setFont(valueFont());
    p.setPen(theme::colour(theme::accent));
    const int valueWidth = QFontMetrics(valueFont()).horizontalAdvance(valueText_);
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, valueText_);

    p.setFont(labelFont());
    p.setPen(theme::colour(theme::onSurface));
    const int labelRoom = std::max(0, int(textRect.width()) - valueWidth - kTextGap);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(labelFont()).elidedText(labelText_, Qt::ElideRight, labelRoom));

    const QPointF thumb = thumbCentre();
    p.setPen(Qt::NoPen);
    const double r = kTrackThickness / 2;
    p.setBrush(theme::colour(theme::divider));
    p.drawRoundedRect(track, r, r);
    p.setBrush(theme::colour(theme::accent));
    p.drawRoundedRect(QRectF(track.left(), track.top(), thumb.x() - track.left(), track.height()), r, r);

    const bool keyboardFocus = hasFocus() && keyboardFocus_;
    if (pressed_ || keyboardFocus || underMouse()) {
        p.setBrush(withAlpha(theme::accent, pressed_ || keyboardFocus ? kPressedHaloAlpha : kHoverHaloAlpha));
        p.drawEllipse(thumb, kHaloRadius, kHaloRadius);
    }
    p.setBrush(theme::colour(theme::accent));
    p.drawEllipse(thumb, kThumbRadius, kThumbRadius);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    // Only the track band is the slider; the text row above it is not a target.
    const QRectF band(0, trackRect().center().y() - kHaloRadius, width(), kTrackBand);
    if (event->button() != Qt::LeftButton || !band.contains(event->position())) {
        event->ignore();
        return;
    }
    pressed_ = true;
    lastReported_ = positionAt(event->position().x());
    update();
    emit changed(lastReported_);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    // A drag past an end repeats the same clamped position: report it once.
    const double position = positionAt(event->position().x());
    if (position == lastReported_) return;
    lastReported_ = position;
    emit changed(position);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    update();
    emit released();
}

void Slider::keyPressEvent(QKeyEvent* event) {
    const double shown = max_ > min_ ? std::clamp(value_, min_, max_) : min_;
    const double step = kKeyStep * (max_ - min_);
    double position = 0;
    switch (event->key()) {
    case Qt::Key_Left: position = std::max(min_, shown - step); break;
    case Qt::Key_Right: position = std::min(max_, shown + step); break;
    case Qt::Key_Home: position = min_; break;
    case Qt::Key_End: position = max_; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // A key press is a whole interaction: the change, then the release that
    // lets the owner re-bake.
    emit changed(position);
    emit released();
}

void Slider::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = cameFromKeyboard(*event);
    update();
    QWidget::focusInEvent(event);
}

void Slider::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}

QSize Slider::sizeHint() const {
    return {220, minimumSizeHint().height()};
}

QSize Slider::minimumSizeHint() const {
    const double height = kTopGap + QFontMetrics(labelFont()).height() + kTrackBand;
    return {80, int(std::ceil(height))};
}

}  // namespace corvane
