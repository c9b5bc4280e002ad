#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace corvane::stage {

/// Draws a placeholder message centred in `box`, in the muted colour,
/// wrapped onto further lines when it does not fit.
void paintPlaceholder(QPainter& painter, const QRectF& box, const QString& text);

}  // namespace corvane::stage
