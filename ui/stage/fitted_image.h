#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

namespace corvane::stage {

/// One image scaled to one display size, made once and kept. A view asks for
/// its image at the device size it draws it at; asking again for the same
/// image (by identity) at the same size costs nothing, so a rebuild never
/// touches pixels. Large images are scaled smoothly off the interface
/// thread; until that result arrives the previous picture of the same image
/// stands in, stretched, or a quick nearest-pixel copy of a new image.
class FittedImage : public QObject {
    Q_OBJECT

public:
    explicit FittedImage(QObject* parent = nullptr);

    /// Prepares `image` at `deviceSize` device pixels. A null image or an empty size clears.
    void request(const QImage& image, QSize deviceSize);
    void clear();

    /// The best picture so far, in ARGB32 premultiplied at the requested size; null when none.
    const QImage& picture() const { return picture_; }
    /// True once the smooth result is in place.
    bool isFinal() const { return final_; }

signals:
    /// The picture changed; the view repaints.
    void updated();

private:
    void startSmoothPass();
    void smoothPassDone();

    QImage source_;  // shares the owner's pixels; kept for the next size
    qint64 key_ = 0;
    QSize size_;
    QImage picture_;
    bool final_ = false;
    // The smooth pass in flight and what it was asked for. The watcher goes
    // with this object, so a result that arrives later is dropped.
    QFutureWatcher<QImage> smoothPass_;
    qint64 passKey_ = 0;
    QSize passSize_;
};

}  // namespace corvane::stage
