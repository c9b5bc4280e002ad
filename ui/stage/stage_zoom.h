#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace corvane::stage {

/// Where the stage draws its image: one copy, or a block of copies side by
/// side, placed in whole device pixels so that copies meet without a seam.
struct ImageLayout {
    QRect firstCopy;  ///< the top-left copy, in device pixels of the stage
    int copies = 1;   ///< per side: 1, or 3 for the tiled view
    double dpr = 1;

    bool isEmpty() const { return firstCopy.isEmpty(); }
    /// The copy in column `i`, row `j`, in device pixels.
    QRect copy(int i, int j) const { return firstCopy.translated(i * firstCopy.width(), j * firstCopy.height()); }
    /// All copies together, in device pixels and in interface pixels.
    QRect blockDevice() const { return QRect(firstCopy.topLeft(), firstCopy.size() * copies); }
    QRectF block() const;
    /// Device pixels per image pixel (across).
    double deviceScale(QSize image) const { return image.isEmpty() ? 0 : static_cast<double>(firstCopy.width()) / image.width(); }
};

/// The stage's zoom and pan: either fitted (the whole content inside the
/// stage's margin, following the stage's size) or a scale and the content
/// point at the middle of the stage, kept when the stage or the content
/// shown (source or any map of it) changes. Content is the image, or the
/// 3 × 3 block of its copies in the tiled view. From fitted it zooms in to
/// 8 device pixels per image pixel, and out to 1:1 for images smaller than
/// the stage; it pans only as far as the content reaches.
class StageZoom {
public:
    static constexpr double kMostDevicePixelsPerImagePixel = 8;

    /// What the zoom applies to: the content's size in image pixels, the box
    /// it is fitted into (interface pixels) and the device pixel ratio.
    struct Frame {
        QSizeF content;
        QRectF box;
        double dpr = 1;
    };

    bool isFitted() const { return fitted_; }
    void fit() { fitted_ = true; }
    /// Interface pixels per content pixel.
    double scale(const Frame& frame) const;
    /// The content point shown at the box's centre.
    QPointF centre(const Frame& frame) const;
    /// The zoom in percent of 1:1 (one image pixel on one device pixel).
    int percent(const Frame& frame) const;

    /// Scales by `factor` keeping the content point under `at` (interface pixels) where it is.
    void zoomAbout(const Frame& frame, QPointF at, double factor);
    /// One image pixel on one device pixel, about the box's centre.
    void showActualPixels(const Frame& frame);
    /// Moves the content by `delta` interface pixels, as far as it reaches.
    void panBy(const Frame& frame, QPointF delta);
    /// Keeps the same spot in view when the tiled view is turned on or off:
    /// the middle copy of the block stands where the single image was.
    /// `frame` is the new content's; `image` the size of one copy.
    void retile(const Frame& frame, QSizeF image, bool tiled);

private:
    void set(const Frame& frame, double scale, QPointF centre);

    bool fitted_ = true;
    double scale_ = 1;
    QPointF centre_;
};

/// Lays out `copies` × `copies` copies of an image of `image` pixels on the
/// stage as `zoom` frames them inside `box`.
ImageLayout layoutImage(const StageZoom& zoom, QSize image, int copies, const QRectF& box, double dpr);

}  // namespace corvane::stage
