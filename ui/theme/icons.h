#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRgb>
#include <QString>

namespace corvane {

/// One of the interface's line icons ("folder_open", "magic_wand", "layers",
/// "save", "folder_upload", "restart", "info"), drawn in `colour`, with a
/// muted variant for the disabled state.
QIcon themedIcon(const QString& name, QRgb colour);

/// The same icon as a pixmap of `size` interface pixels.
QPixmap themedPixmap(const QString& name, QRgb colour, int size, double devicePixelRatio = 1.0);

/// Any SVG resource whose artwork strokes or fills with currentColor, drawn
/// `size` interface pixels square in `colour`; null when there is no such resource.
QPixmap tintedSvg(const QString& resource, QRgb colour, int size, double devicePixelRatio = 1.0);

}  // namespace corvane
