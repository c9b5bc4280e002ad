/*
 * Draws one map tile: a rounded frame, a well holding the fitted picture, and a short label. The
 * picture is fitted ahead of painting, when the image or the tile's size changes, and its target
 * rectangle is kept for paintEvent(). wellRect() is shared by fitting and painting, so both agree
 * on where the picture belongs.
 */
#include "ui/stage/map_thumb.h"

#include "codec/qt_text.h"
#include "ui/stage/stage_chrome.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

namespace corvane::stage {

namespace {

QFont labelFont() { return theme::font(10, QFont::DemiBold); }

}  // namespace

MapThumb::MapThumb(MapKind kind, QWidget* parent) : CheckableButton(Checking::byOwner, QAccessible::RadioButton, parent), kind_(kind) {
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("Not generated"));
    setAccessibleName(toQString(label(kind)));
    // The picture can announce a change by itself, and the tile then repaints. QWidget::update has
    // several overloads, so the one without arguments is picked explicitly.
    connect(&picture_, &FittedImage::updated, this, qOverload<>(&QWidget::update));
}

void MapThumb::present(const QImage& image, bool selected) {
    // Set before the early return below, so a change of selection shows even when the image is the
    // same.
    showChecked(selected);
    // Compares identity, not pixels. A null image on a new tile also returns here, which is why
    // the constructor already sets the "Not generated" description.
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    preparePicture();
    // A screen reader says whether the kind has a map to show.
    setAccessibleDescription(image_.isNull() ? QStringLiteral("Not generated") : QStringLiteral("Ready"));
    update();
}

QRectF MapThumb::wellRect() const {
    const double labelHeight = QFontMetricsF(labelFont()).height();
    const QRectF inner = QRectF(rect()).adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    // The label takes its height first; a tile too low for both gets an empty well, not a negative
    // one.
    return QRectF(inner.left(), inner.top(), inner.width(), std::max(0.0, inner.height() - kLabelGap - labelHeight));
}

void MapThumb::preparePicture() { pictureRect_ = picture_.fit(image_, wellRect(), devicePixelRatioF()); }

void MapThumb::resizeEvent(QResizeEvent*) { preparePicture(); }


void MapThumb::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: the picture is made again, once.
    if (devicePixelRatioF() != picture_.fittedDpr()) preparePicture();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRgb accentOrNot = selected ? theme::accent : stageOutline;
    p.setPen(QPen(theme::colour(accentOrNot), 1));
    p.setBrush(theme::colour(isDown() ? tilePressedFill : tileFill));
    // Half a pixel in, so the 1-pixel outline falls on whole pixels and is not cut off at the
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    if (showsFocusRing()) theme::drawFocusRing(p, rect(), kTileRadius);

    const QRectF well = wellRect();
    p.setPen(Qt::NoPen);
    p.setBrush(theme::colour(wellBackground));
    // The radius shrinks by the inset, 9 - 5 = 4, which keeps the well's corners concentric with
    // the tile's.
    p.drawRoundedRect(well, kTileRadius - kTileInset, kTileRadius - kTileInset);
    if (!picture_.picture().isNull()) p.drawImage(pictureRect_, picture_.picture());

    const QRectF labelBox(well.left(), well.bottom() + kLabelGap, well.width(), height() - kTileInset - well.bottom() - kLabelGap);
    p.setFont(labelFont());
    p.setPen(theme::colour(selected ? theme::accent : theme::secondaryText));
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, toQString(shortLabel(kind_)));
}


}  // namespace corvane::stage
