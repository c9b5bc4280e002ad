#pragma once

#include <QRectF>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace corvane::stage {

/// The largest rectangle with the aspect ratio of `image` that fits inside
/// `box`, centred there: enlarged as well as reduced, never cropped or stretched.
inline QRectF fitInside(QSize image, const QRectF& box) {
    if (image.isEmpty() || box.isEmpty()) return {};
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
}

/// `rect` (interface pixels) moved to whole device pixels, so that an image
/// prepared at the returned device size is drawn one to one.
inline QRectF snapToDevice(const QRectF& rect, double dpr, QSize* deviceSize) {
    const int left = static_cast<int>(std::lround(rect.left() * dpr));
    const int top = static_cast<int>(std::lround(rect.top() * dpr));
    const int right = static_cast<int>(std::lround(rect.right() * dpr));
    const int bottom = static_cast<int>(std::lround(rect.bottom() * dpr));
    *deviceSize = QSize(std::max(right - left, 0), std::max(bottom - top, 0));
    return QRectF(left / dpr, top / dpr, deviceSize->width() / dpr, deviceSize->height() / dpr);
}

}  // namespace corvane::stage
