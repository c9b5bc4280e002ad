#include "ui/stage/fitted_image.h"

#include "studio/background.h"
#include "ui/stage/image_fit.h"

#include <QThreadPool>

namespace corvane::stage {

namespace {

// Below this many pixels read and written, smooth scaling takes well under a
// millisecond or two, and doing it at once avoids a second repaint.
constexpr qint64 kCheapPixels = 400 * 400;

// The stand-in shown until the smooth copy arrives has at most this many
// pixels; it is stretched to the display size.
constexpr int kQuickSide = 256;
constexpr qint64 kQuickPixels = qint64{kQuickSide} * kQuickSide;

qint64 area(QSize size) { return static_cast<qint64>(size.width()) * size.height(); }

// `region` of `image` without copying its pixels, where the format allows.
QImage partOf(const QImage& image, const QRect& region) {
    if (region == image.rect()) return image;
    if (image.depth() != 32) return image.copy(region);
    return QImage(image.constScanLine(region.y()) + static_cast<qsizetype>(region.x()) * 4, region.width(), region.height(),
                  image.bytesPerLine(), image.format());
}

QImage smoothScaled(const QImage& image, const QRect& region, QSize size) {
    // ARGB32 premultiplied is what the raster engine blits without converting.
    return partOf(image, region).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Nearest-pixel scaling reads only the pixels it keeps, and the format
// conversion runs on the small result, so this costs the interface well under
// a millisecond however large the image is.
QImage quickScaled(const QImage& image, const QRect& region, QSize size, FittedImage::StandIn standIn) {
    if (standIn == FittedImage::StandIn::small && area(size) > kQuickPixels) size = size.scaled(kQuickSide, kQuickSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return partOf(image, region).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

FittedImage::FittedImage(QObject* parent) : QObject(parent) {
    connect(&smoothPass_, &QFutureWatcherBase::finished, this, &FittedImage::smoothPassDone);
}

void FittedImage::request(const QImage& image, const QRect& region, QSize deviceSize, StandIn standIn) {
    const QRect part = region & image.rect();
    if (image.isNull() || part.isEmpty() || deviceSize.isEmpty()) {
        clear();
        return;
    }
    if (image.cacheKey() == key_ && part == region_ && deviceSize == size_) return;
    const bool sameImage = image.cacheKey() == key_;
    source_ = image;
    key_ = image.cacheKey();
    region_ = part;
    size_ = deviceSize;
    if (area(part.size()) + area(deviceSize) <= kCheapPixels) {
        picture_ = smoothScaled(image, part, deviceSize);
        pictureRegion_ = part;
        final_ = true;
    } else {
        // Smoothing a large image takes the background tens to hundreds of
        // milliseconds. Meanwhile the previous picture of the same image stands
        // in, and a new image shows a quick copy at once, so a fresh map never
        // leaves its well empty.
        if (!sameImage) {
            picture_ = quickScaled(image, part, deviceSize, standIn);
            pictureRegion_ = part;
        }
        final_ = false;
        startSmoothPass();
    }
    emit updated();
}

QRectF FittedImage::fit(const QImage& image, const QRectF& box, double dpr) {
    fittedDpr_ = dpr;
    QSize deviceSize;
    const QRectF rect = snapToDevice(fitInside(image.size(), box), dpr, &deviceSize);
    request(image, image.rect(), deviceSize);
    return rect;
}

void FittedImage::clear() {
    const bool had = !picture_.isNull();
    source_ = QImage();
    key_ = 0;
    region_ = QRect();
    size_ = QSize();
    picture_ = QImage();
    pictureRegion_ = QRect();
    final_ = false;
    if (had) emit updated();
}

void FittedImage::startSmoothPass() {
    // One pass at a time: while a window is dragged larger or the stage is
    // zoomed, the requests made meanwhile collapse into the latest one.
    if (smoothPass_.isRunning()) return;
    passKey_ = key_;
    passRegion_ = region_;
    passSize_ = size_;
    const QImage source = source_;
    const QRect region = region_;
    const QSize size = size_;
    // Out of memory the pass gives a null image, and the quick one stays on show.
    smoothPass_.setFuture(runInBackground(QThreadPool::globalInstance(), [source, region, size] {
        try {
            return smoothScaled(source, region, size);
        } catch (...) {
            return QImage();
        }
    }));
}

void FittedImage::smoothPassDone() {
    if (passKey_ == key_ && passRegion_ == region_ && passSize_ == size_) {
        const QImage scaled = smoothPass_.result();
        if (!scaled.isNull()) {
            picture_ = scaled;
            pictureRegion_ = region_;
        }
        final_ = true;
        emit updated();
    } else if (key_ != 0 && !final_) {
        startSmoothPass();
    }
}

}  // namespace corvane::stage
