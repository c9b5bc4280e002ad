#include "ui/stage/stage_chrome.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace corvane::stage {

QPainterPath stageOuterPath(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, kStageRadius, kStageRadius);
    return path;
}

QPainterPath stageInnerPath(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds.adjusted(1, 1, -1, -1), kStageClipRadius, kStageClipRadius);
    return path;
}

QPainterPath stageOutlinePath(const QRectF& bounds) { return stageOuterPath(bounds).subtracted(stageInnerPath(bounds)); }

void paintPlaceholder(QPainter& painter, const QRectF& box, const QString& text) {
    painter.save();
    painter.setFont(theme::font(13));
    painter.setPen(theme::colour(theme::mutedText));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

namespace {

// Two squares by two: the lighter one where x/8 + y/8 is even, so the
// top-left square is light. Repeated from the stage's origin it is the
// whole checkerboard.
QImage checkerTile() {
    QImage tile(2 * kCheckerSquare, 2 * kCheckerSquare, QImage::Format_ARGB32_Premultiplied);
    tile.fill(theme::colour(checkerBase));
    QPainter p(&tile);
    p.fillRect(0, 0, kCheckerSquare, kCheckerSquare, theme::colour(checkerLight));
    p.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, theme::colour(checkerLight));
    return tile;
}

}  // namespace

const QPixmap& CheckerPainter::backdrop(QSize size, double dpr) {
    if (size == size_ && dpr == dpr_ && !backdrop_.isNull()) return backdrop_;
    size_ = size;
    dpr_ = dpr;
    ++drawCount_;

    QImage image(QSize(qRound(size.width() * dpr), qRound(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    p.fillPath(stageOuterPath(bounds), theme::colour(stageBackground));
    // The tile is painted in interface pixels; without smooth transforms its
    // squares stay crisp at any whole device pixel ratio.
    QBrush checker(checkerTile());
    p.setBrushOrigin(0, 0);
    p.fillPath(stageInnerPath(bounds), checker);
    p.fillPath(stageOutlinePath(bounds), theme::colour(stageOutline));
    p.end();
    backdrop_ = QPixmap::fromImage(std::move(image));
    return backdrop_;
}

StageCorners::StageCorners(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void StageCorners::resizeEvent(QResizeEvent*) {
    // Only the four corners (and the thin outline along the edges) are ever
    // drawn; the mask keeps the view's redraws from repainting this widget
    // anywhere else.
    const int r = static_cast<int>(kStageRadius) + 1;
    const int w = width();
    const int h = height();
    QRegion mask;
    mask += QRect(0, 0, w, 1);
    mask += QRect(0, h - 1, w, 1);
    mask += QRect(0, 0, 1, h);
    mask += QRect(w - 1, 0, 1, h);
    mask += QRect(0, 0, r, r);
    mask += QRect(w - r, 0, r, r);
    mask += QRect(0, h - r, r, r);
    mask += QRect(w - r, h - r, r, r);
    setMask(mask);
}

void StageCorners::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath outside;
    outside.addRect(bounds);
    // The palette is inherited: its window colour is what surrounds the stage.
    p.fillPath(outside.subtracted(stageOuterPath(bounds)), palette().window());
    p.fillPath(stageOutlinePath(bounds), theme::colour(stageOutline));
}

}  // namespace corvane::stage
