/*
 * Paints a labelled on/off row and works out its geometry, while the checked state and the press
 * live in the button classes underneath. present() hands the owner's text and state to that base,
 * and paintEvent() draws from what the base then holds. Painting and sizeHint() share the same
 * constants and label font, so the hint follows what is drawn.
 */
#include "ui/controls/switch.h"

#include "ui/theme/theme.h"

#include <QAccessible>
#include <QFontMetrics>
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
constexpr double kRingGap = 3;  // between the track and its focus ring

constexpr int kOnTrackAlpha = 0x66;
constexpr int kHaloAlpha = 0x24;
constexpr int kHoverHaloAlpha = 0x14;

QFont labelFont() { return theme::font(13); }

}  // namespace

Switch::Switch(QWidget* parent) : CheckableButton(Checking::byClick, QAccessible::CheckBox, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Switch::present(const QString& labelText, bool value) {
    if (labelText != text()) {
        setText(labelText);
        setAccessibleName(labelText);
        update();
    }
    showChecked(value);
}

QRectF Switch::trackRect() const {
    // kRightInset is 13 - 7 - 3 = 3, so the thumb of a switch that is on is centred at width() -
    // 13 and its halo of radius 13 just reaches the widget's edge. In a row 36 high the track
    // starts at y = 8.
    return {width() - kRightInset - kTrackWidth, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight};
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track = trackRect();
    const bool on = isChecked();

    p.setFont(labelFont());
    p.setPen(theme::colour(theme::onSurface));
    // A row narrower than the track and the gap would give a negative width; 0 leaves the label no
    // room instead.
    const int labelRoom = std::max(0, int(track.left()) - kLabelGap);
    p.drawText(QRect(0, 0, labelRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, labelRoom));

    p.setPen(Qt::NoPen);
    p.setBrush(on ? theme::colour(theme::accent, kOnTrackAlpha) : theme::colour(theme::divider));
    p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    if (showsFocusRing()) {
        const QRectF ring = track.adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
        theme::drawFocusRing(p, ring, ring.height() / 2);
    }

    const double thumbX = on ? track.right() - kThumbInset - kThumbRadius : track.left() + kThumbInset + kThumbRadius;
    const QPointF thumb(thumbX, track.center().y());
    const QRgb thumbColour = on ? theme::accent : theme::secondaryText;
    // Set again, so that the thumb has no outline whatever pen drawFocusRing() leaves behind.
    p.setPen(Qt::NoPen);
    if (isDown() || underMouse()) {
        p.setBrush(theme::colour(thumbColour, isDown() ? kHaloAlpha : kHoverHaloAlpha));
        p.drawEllipse(thumb, kHaloRadius, kHaloRadius);
    }
    p.setBrush(theme::colour(thumbColour));
    p.drawEllipse(thumb, kThumbRadius, kThumbRadius);
}

QSize Switch::sizeHint() const {
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
    // Mirrors paintEvent(): 12 for the gap and 36 + 3 for the track, so at this width labelRoom is
    // the label's own width.
    return {labelWidth + kLabelGap + int(kTrackWidth + kRightInset), kRowHeight};
}

}  // namespace corvane
