#include "ui/stage/checker_painter.h"

#include "ui/stage/stage_palette.h"
#include "ui/stage/stage_shape.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace corvane::stage {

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

}  // namespace corvane::stage
