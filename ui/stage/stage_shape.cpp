/*
 * Builds the stage's rounded paths from its bounds, the outline being the outer path minus the
 * inner one.
 */
#include "ui/stage/stage_shape.h"

#include "ui/stage/stage_palette.h"

namespace corvane::stage {

QPainterPath stageOuterPath(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, kStageRadius, kStageRadius);
    return path;
}

QPainterPath stageInnerPath(const QRectF& bounds) {
    QPainterPath path;
    // Inset and radius both change by 1 (12 to 11), so the corner arcs stay concentric and the
    // ring even.
    path.addRoundedRect(bounds.adjusted(1, 1, -1, -1), kStageClipRadius, kStageClipRadius);
    return path;
}

QPainterPath stageOutlinePath(const QRectF& bounds) { return stageOuterPath(bounds).subtracted(stageInnerPath(bounds)); }

}  // namespace corvane::stage
