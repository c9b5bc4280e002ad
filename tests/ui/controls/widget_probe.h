#pragma once

// Reading what a widget really painted: its grab, pixel by pixel.

#include <QDir>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::test {

inline QImage rendered(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

/// How many pixels of `area` have exactly the colour `rgb`.
inline int countPixels(const QImage& image, const QRect& area, QRgb rgb) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) count += image.pixel(x, y) == rgb;
    }
    return count;
}

/// Keeps the actual image of a failed test for a look at what went wrong.
inline void keepOnFailure(const QImage& image, const QString& name) {
    if (!testing::Test::HasFailure()) return;
    const QString path = QDir::temp().filePath(QStringLiteral("corvane-controls-%1.png").arg(name));
    image.save(path);
    ADD_FAILURE() << "actual image saved as " << path.toStdString();
}

}  // namespace corvane::test
