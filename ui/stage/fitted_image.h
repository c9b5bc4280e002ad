#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

namespace corvane::stage {

/// A part of one image scaled to one display size, made once and kept: the
/// one preparation of pictures for the stage and the thumbnails. A view asks
/// for the part of its image it shows at the device size it draws it at;
/// asking again for the same image (by identity), part and size costs
/// nothing, so a rebuild never touches pixels. Large parts are scaled
/// smoothly off the interface thread; until that result arrives the previous
/// picture of the same image stands in (the view stretches it to where its
/// part now lies), or a quick nearest-pixel copy of a new image.
class FittedImage : public QObject {
    Q_OBJECT

public:
    explicit FittedImage(QObject* parent = nullptr);

    /// What shows until the smooth copy of a new image arrives: a small quick
    /// copy stretched (a fraction of a millisecond), or one at the full
    /// display size (a millisecond or two), for images that are replaced at
    /// every step of a drag and would otherwise mostly be seen blurred.
    enum class StandIn { small, fullSize };

    /// Prepares `region` of `image` (image pixels) at `deviceSize` device
    /// pixels. A null image, an empty region or an empty size clears.
    void request(const QImage& image, const QRect& region, QSize deviceSize, StandIn standIn = StandIn::small);
    /// Prepares the whole of `image` fitted inside `box` (interface pixels)
    /// at `dpr`, and answers where it is drawn, in whole device pixels.
    QRectF fit(const QImage& image, const QRectF& box, double dpr);
    void clear();

    /// The best picture so far, in ARGB32 premultiplied; null when none.
    const QImage& picture() const { return picture_; }
    /// The part of the image the picture shows (it may be an earlier request's).
    const QRect& pictureRegion() const { return pictureRegion_; }
    /// What was asked for last.
    const QRect& region() const { return region_; }
    QSize size() const { return size_; }
    /// True once the smooth result of the last request is in place.
    bool isFinal() const { return final_; }
    /// The identity of the image it shows (QImage::cacheKey), 0 when none.
    qint64 sourceKey() const { return key_; }
    /// The device pixel ratio of the last fit: a view moved to a screen of
    /// another ratio fits again.
    double fittedDpr() const { return fittedDpr_; }

signals:
    /// The picture changed; the view repaints.
    void updated();

private:
    void startSmoothPass();
    void smoothPassDone();

    QImage source_;  // shares the owner's pixels; kept for the next request
    qint64 key_ = 0;
    QRect region_;
    QSize size_;
    QImage picture_;
    QRect pictureRegion_;
    bool final_ = false;
    double fittedDpr_ = 0;
    // The smooth pass in flight and what it was asked for. The watcher goes
    // with this object, so a result that arrives later is dropped.
    QFutureWatcher<QImage> smoothPass_;
    qint64 passKey_ = 0;
    QRect passRegion_;
    QSize passSize_;
};

}  // namespace corvane::stage
