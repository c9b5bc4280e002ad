#include "ui/stage/stage_corners.h"

#include "ui/stage/stage_palette.h"
#include "ui/stage/stage_shape.h"

#include <QPainter>
#include <QRegion>

namespace corvane::stage {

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
