#include "ui/controls/map_chip.h"

#include "codec/qt_text.h"
#include "ui/theme/theme.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr MapChipColours kSelected{theme::chipPressed, 0xFF7CAAFF, 0xFFE9EEF5, 0};
constexpr MapChipColours kUnselected{theme::surfaceHighest, theme::chipOutline, 0xFFB9C2CE, 0};
constexpr QRgb kReadyStatus = theme::secondary;
constexpr QRgb kPendingStatus = theme::mutedText;

constexpr double kCornerRadius = 8;
constexpr int kPaddingX = 8;  // "Not generated" fits a tile of the 320-pixel panel
constexpr int kLineGap = 2;
// Wider than the 1.2 a thumbnail would want: a tile holds two short lines,
// and the rows below it need the height more.
constexpr double kAspect = 1.6;  // width : height

// The press and hover highlights lighten whatever fill the state gives.
constexpr int kPressAlpha = 0x1F;
constexpr int kHoverAlpha = 0x0D;

QFont titleFont() { return theme::font(12.5, 600); }
QFont statusFont() { return theme::font(9.5); }

}  // namespace

MapChipColours mapChipColours(bool selected, bool ready) {
    MapChipColours colours = selected ? kSelected : kUnselected;
    colours.status = ready ? kReadyStatus : kPendingStatus;
    return colours;
}

MapChip::MapChip(MapKind kind, QWidget* parent) : CheckableButton(Checking::byOwner, QAccessible::RadioButton, parent), kind_(kind) {
    // Tab focus only: a click selects the tile without leaving a focus mark.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(titleText());
    setAccessibleDescription(statusText());
}

void MapChip::present(bool selected, bool ready) {
    showChecked(selected);
    if (ready == ready_) return;
    ready_ = ready;
    setAccessibleDescription(statusText());
    update();
}

QString MapChip::titleText() const {
    return toQString(shortLabel(kind_));
}

QString MapChip::statusText() const {
    return ready_ ? QStringLiteral("Ready") : QStringLiteral("Not generated");
}

int MapChip::heightForWidth(int width) const {
    return int(std::lround(width / kAspect));
}

void MapChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MapChipColours colours = mapChipColours(isChecked(), ready_);

    // The 1 px border sits on the half-pixel grid so that it stays sharp.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, kCornerRadius, kCornerRadius);
    p.fillPath(shape, theme::colour(colours.fill));
    if (isDown() || underMouse()) p.fillPath(shape, QColor(255, 255, 255, isDown() ? kPressAlpha : kHoverAlpha));
    p.setPen(QPen(theme::colour(colours.border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (showsFocusRing()) theme::drawFocusRing(p, rect(), kCornerRadius);

    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics statusMetrics(statusFont());
    const int textWidth = std::max(0, width() - 2 * kPaddingX);
    const int top = (height() - (titleMetrics.height() + kLineGap + statusMetrics.height())) / 2;

    p.setFont(titleFont());
    p.setPen(theme::colour(colours.title));
    p.drawText(QRect(kPaddingX, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(titleText(), Qt::ElideRight, textWidth));
    p.setFont(statusFont());
    p.setPen(theme::colour(colours.status));
    p.drawText(QRect(kPaddingX, top + titleMetrics.height() + kLineGap, textWidth, statusMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, statusMetrics.elidedText(statusText(), Qt::ElideRight, textWidth));
}


QSize MapChip::sizeHint() const {
    return {96, heightForWidth(96)};
}

}  // namespace corvane
