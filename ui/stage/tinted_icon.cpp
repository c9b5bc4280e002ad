/*
 * Draws an SVG resource as a square pixmap in one colour, by rewriting the artwork's text before
 * it is parsed; a resource that does not open gives a null pixmap.
 */
#include "ui/stage/tinted_icon.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace corvane::stage {

QPixmap tintedIcon(const QString& resource, int pixels, QRgb colour, double dpr) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // The #rrggbb form carries no alpha, so only the colour's red, green and blue count.
    svg.replace("currentColor", QColor::fromRgba(colour).name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QImage image(qRound(pixels * dpr), qRound(pixels * dpr), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must end before the image is moved from below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, image.width(), image.height()));
    }
    // Set after drawing, since a painter would otherwise scale the device-pixel rectangle by dpr
    // again: 16 at 1.5 is 24 pixels, drawn as 36.
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(std::move(image));
}

}  // namespace corvane::stage
