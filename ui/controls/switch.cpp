#include "ui/controls/switch.h"

#include "ui/controls/keyboard_focus.h"
#include "ui/theme/theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kRowHeight = 36;
constexpr double kTrackWidth = 36;
constexpr double kTrackHeight = 20;
constexpr double kThumbRadius = 7;
constexpr double kThumbInset = (kTrackHeight - 2 * kThumbRadius) / 2;
constexpr double kHaloRadius = 13;
// Room for the halo, so that it is not cut at the right edge.
constexpr double kRightInset = kHaloRadius - kThumbRadius - kThumbInset;
constexpr int kLabelGap = 12;

constexpr int kOnTrackAlpha = 0x66;
constexpr int kHaloAlpha = 0x24;
constexpr int kHoverHaloAlpha = 0x14;

QFont labelFont() { return theme::font(13); }

QColor withAlpha(QRgb rgb, int alpha) {
    QColor c = theme::colour(rgb);
    c.setAlpha(alpha);
    return c;
}

}  // namespace

Switch::Switch(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Switch::present(const QString& labelText, bool value) {
    if (labelText == labelText_ && value == value_) return;
    labelText_ = labelText;
    value_ = value;
    setAccessibleName(labelText_);
    update();
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track(width() - kRightInset - kTrackWidth, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);

    p.setFont(labelFont());
    p.setPen(theme::colour(theme::onSurface));
    const int labelRoom = std::max(0, int(track.left()) - kLabelGap);
    p.drawText(QRect(0, 0, labelRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(labelFont()).elidedText(labelText_, Qt::ElideRight, labelRoom));

    p.setPen(Qt::NoPen);
    p.setBrush(value_ ? withAlpha(theme::accent, kOnTrackAlpha) : theme::colour(theme::divider));
    p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);

    const double thumbX = value_ ? track.right() - kThumbInset - kThumbRadius : track.left() + kThumbInset + kThumbRadius;
    const QPointF thumb(thumbX, track.center().y());
    const QRgb thumbColour = value_ ? theme::accent : theme::secondaryText;
    const bool keyboardFocus = hasFocus() && keyboardFocus_;
    if (pressed_ || keyboardFocus || underMouse()) {
        p.setBrush(withAlpha(thumbColour, pressed_ || keyboardFocus ? kHaloAlpha : kHoverHaloAlpha));
        p.drawEllipse(thumb, kHaloRadius, kHaloRadius);
    }
    p.setBrush(theme::colour(thumbColour));
    p.drawEllipse(thumb, kThumbRadius, kThumbRadius);
}

void Switch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    update();
    // The whole row is the target; letting go outside it cancels. The switch
    // does not flip itself: the owner stores the new state and presents it.
    if (rect().contains(event->position().toPoint())) emit toggled(!value_);
}

void Switch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit toggled(!value_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Switch::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = cameFromKeyboard(*event);
    update();
    QWidget::focusInEvent(event);
}

void Switch::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}

QSize Switch::sizeHint() const {
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(labelText_);
    return {labelWidth + kLabelGap + int(kTrackWidth + kRightInset), kRowHeight};
}

}  // namespace corvane
