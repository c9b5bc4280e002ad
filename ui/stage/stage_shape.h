#pragma once

#include <QPainterPath>
#include <QRectF>

namespace corvane::stage {

/// The stage's rounded outer edge (radius 12).
QPainterPath stageOuterPath(const QRectF& bounds);
/// The clip of the stage's content: 1 pixel in, radius 11.
QPainterPath stageInnerPath(const QRectF& bounds);
/// The 1-pixel outline between the two.
QPainterPath stageOutlinePath(const QRectF& bounds);

}  // namespace corvane::stage
