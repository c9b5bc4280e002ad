/*
 * Draws SVG icons from the application's resources in a chosen colour, size and pixel ratio. An
 * icon is assembled from pixmaps, and each of these reads and parses its SVG file anew.
 */
#include "ui/theme/icons.h"

#include "ui/theme/theme.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace corvane {

QPixmap tintedSvg(const QString& resource, QRgb colour, int size, double devicePixelRatio) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The artwork draws with currentColor, so one file serves every colour.
    QByteArray svg = file.readAll();
    svg.replace("currentColor", QColor::fromRgba(colour).name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Measured in device pixels: size 16 at ratio 2.0 gives a 32 by 32 pixmap.
    const int device = qRound(size * devicePixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.end();
    // Set only after painting: with the ratio already at 2.0 the painter would scale its
    // coordinates, and the 32-wide drawing would run past the edges.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap themedPixmap(const QString& name, QRgb colour, int size, double devicePixelRatio) {
    return tintedSvg(QStringLiteral(":/assets/icons/%1.svg").arg(name), colour, size, devicePixelRatio);
}

// Five sizes, two ratios and two modes make 20 pixmaps per call.
QIcon themedIcon(const QString& name, QRgb colour) {
    QIcon icon;
    for (int size : {14, 16, 18, 20, 24}) {
        for (double ratio : {1.0, 2.0}) {
            icon.addPixmap(themedPixmap(name, colour, size, ratio), QIcon::Normal);
            icon.addPixmap(themedPixmap(name, theme::mutedText, size, ratio), QIcon::Disabled);
        }
    }
    return icon;
}

}  // namespace corvane
