#pragma once

#include <QPixmap>
#include <QRgb>
#include <QString>

namespace corvane::stage {

/// An SVG icon from the resources drawn `pixels` wide and high in `colour`.
/// The artwork strokes with currentColor, so one file serves every colour.
QPixmap tintedIcon(const QString& resource, int pixels, QRgb colour, double dpr);

}  // namespace corvane::stage
