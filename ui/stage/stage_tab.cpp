/*
 * Draws a pill-shaped tab whose look follows the checked state held by its base class. The owner
 * sets that state through setSelected, and each paint reads it back to choose the colours and the
 * icon. Measuring and painting share one font and the same icon sizes, so the hinted size fits
 * what is drawn.
 */
#include "ui/stage/stage_tab.h"

#include "ui/stage/stage_chrome.h"
#include "ui/theme/icons.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane::stage {

namespace {

constexpr int kIconSize = 14;
constexpr int kIconGap = 6;
constexpr int kSidePadding = 12;
constexpr int kEndPadding = 6;

QFont labelFont() { return theme::font(11.5, QFont::DemiBold); }

}  // namespace

StageTab::StageTab(const QString& labelText, const QString& iconResource, QWidget* parent)
    : CheckableButton(Checking::byOwner, QAccessible::PageTab, parent), labelText_(labelText), iconResource_(iconResource) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(labelText);
}

void StageTab::setSelected(bool selected) { showChecked(selected); }

QSize StageTab::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double content = std::max<double>(kIconSize, metrics.height());
    // A label 50 wide gives 12 + 14 + 6 + 50 + 12 = 94; fractions round up so the text is not cut
    // short.
    const double width = kSidePadding + kIconSize + kIconGap + metrics.horizontalAdvance(labelText_) + kSidePadding;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * kEndPadding)));
}

const QPixmap& StageTab::icon(bool selected) {
    const double dpr = devicePixelRatioF();
    // iconDpr_ starts at 0, which no real ratio equals, so the first paint renders both icons;
    // later ones do so only after the ratio changes.
    if (dpr != iconDpr_) {
        iconDpr_ = dpr;
        icons_[0] = tintedSvg(iconResource_, tabUnselected.symbol, kIconSize, dpr);
        icons_[1] = tintedSvg(iconResource_, tabSelected.symbol, kIconSize, dpr);
    }
    return icons_[selected ? 1 : 0];
}

void StageTab::paintEvent(QPaintEvent*) {
    const bool selected = isChecked();
    const TabColours& colours = selected ? tabSelected : tabUnselected;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel pen covers whole pixels and stays inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme::colour(colours.outline), 1));
    // The pressed fill shows only on an unselected tab; a selected one keeps its own.
    p.setBrush(theme::colour(isDown() && !selected ? tabPressedFill : colours.fill));
    p.drawRoundedRect(pill, 9, 9);
    if (showsFocusRing()) theme::drawFocusRing(p, rect(), 9.5);

    // Icon and text as one centred group, so a tab wider than its hint stays balanced.
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double groupWidth = kIconSize + kIconGap + metrics.horizontalAdvance(labelText_);
    const double left = (width() - groupWidth) / 2;
    const double middle = height() / 2.0;
    // Only the icon snaps to whole coordinates: with left at 15.5 it sits at 16, while the text
    // starts at 35.5.
    p.drawPixmap(QPointF(std::round(left), std::round(middle - kIconSize / 2.0)), icon(selected));
    p.setFont(font);
    p.setPen(theme::colour(colours.text));
    const QRectF textBox(left + kIconSize + kIconGap, 0, width() - left - kIconSize - kIconGap, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, labelText_);
}


}  // namespace corvane::stage
