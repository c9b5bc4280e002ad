#include "ui/stage/fitted_image.h"

#include "studio/background.h"

#include <QThreadPool>

namespace corvane::stage {

namespace {

// Below this many pixels read and written, smooth scaling takes well under a
// millisecond or two, and doing it at once avoids a second repaint.
constexpr qint64 kCheapPixels = 400 * 400;

QImage smoothScaled(const QImage& image, QSize size) {
    // ARGB32 premultiplied is what the raster engine blits without converting.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

qint64 area(QSize size) { return static_cast<qint64>(size.width()) * size.height(); }

// The stand-in shown until the smooth copy arrives has at most this many
// pixels; it is stretched to the display size.
constexpr int kQuickSide = 256;
constexpr qint64 kQuickPixels = qint64{kQuickSide} * kQuickSide;

// Nearest-pixel scaling reads only the pixels it keeps, and the format
// conversion runs on the small result, so this costs the interface well under
// a millisecond however large the image is.
QImage quickScaled(const QImage& image, QSize size) {
    if (area(size) > kQuickPixels) size = size.scaled(kQuickSide, kQuickSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

FittedImage::FittedImage(QObject* parent) : QObject(parent) {
    connect(&smoothPass_, &QFutureWatcherBase::finished, this, &FittedImage::smoothPassDone);
}

void FittedImage::request(const QImage& image, QSize deviceSize) {
    if (image.isNull() || deviceSize.isEmpty()) {
        clear();
        return;
    }
    if (image.cacheKey() == key_ && deviceSize == size_) return;
    const bool sameImage = image.cacheKey() == key_;
    source_ = image;
    key_ = image.cacheKey();
    size_ = deviceSize;
    if (area(image.size()) + area(deviceSize) <= kCheapPixels) {
        picture_ = smoothScaled(image, deviceSize);
        final_ = true;
    } else {
        // Smoothing a large image takes the background tens to hundreds of
        // milliseconds. Meanwhile a resized image keeps its previous picture,
        // stretched, and a new image shows a quick copy at once, so a fresh map
        // never leaves its well empty.
        if (!sameImage) picture_ = quickScaled(image, deviceSize);
        final_ = false;
        startSmoothPass();
    }
    emit updated();
}

void FittedImage::clear() {
    const bool had = !picture_.isNull();
    source_ = QImage();
    key_ = 0;
    size_ = QSize();
    picture_ = QImage();
    final_ = false;
    if (had) emit updated();
}

void FittedImage::startSmoothPass() {
    // One pass at a time: while a window is dragged larger, the sizes asked
    // for meanwhile collapse into the latest one.
    if (smoothPass_.isRunning()) return;
    passKey_ = key_;
    passSize_ = size_;
    const QImage source = source_;
    const QSize size = size_;
    // Out of memory the pass gives a null image, and the quick one stays on show.
    smoothPass_.setFuture(runInBackground(QThreadPool::globalInstance(), [source, size] {
        try {
            return smoothScaled(source, size);
        } catch (...) {
            return QImage();
        }
    }));
}

void FittedImage::smoothPassDone() {
    if (passKey_ == key_ && passSize_ == size_) {
        const QImage scaled = smoothPass_.result();
        if (!scaled.isNull()) picture_ = scaled;
        final_ = true;
        emit updated();
    } else if (key_ != 0 && !final_) {
        startSmoothPass();
    }
}

}  // namespace corvane::stage
