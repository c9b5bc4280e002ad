/*
 * Draws a centred, wrapped message and restores the painter afterwards, so the caller's font and
 * pen survive the call.
 */
#include "ui/stage/placeholder_text.h"

#include "ui/theme.h"

#include <QPainter>

namespace corvane::stage {

void paintPlaceholder(QPainter& painter, const QRectF& box, const QString& text) {
    painter.save();
    painter.setFont(theme::font(13));
    painter.setPen(theme::colour(theme::mutedText));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

}  // namespace corvane::stage
