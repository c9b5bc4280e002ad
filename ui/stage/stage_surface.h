#pragma once

#include "ui/stage/fitted_image.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/stage_content.h"
#include "ui/stage/stage_zoom.h"

#include <QWidget>

#include <optional>

namespace corvane::stage {

class LitPreview;
class StageCorners;
class View3DPreview;

/// The stage: a rounded, outlined surface with the checkerboard below and
/// the content above. An image is framed by the zoom, which the wheel (or a
/// pinch) changes about the pointer, a drag pans and a double-click fits;
/// the source and every map share it, so switching between them keeps the
/// same spot in view. Above 1:1 the image's pixels are drawn sharp, straight
/// from the image; below, a smooth copy of the part in view is prepared off
/// the interface thread. Only the visible part is ever drawn, and a rebuild
/// that shows the same content repaints nothing.
class StageSurface : public QWidget {
    Q_OBJECT

public:
    explicit StageSurface(QWidget* parent = nullptr);

    void present(const StageContent& content);

    /// Fits the image inside the stage again (View ▸ Fit, a double-click, a new source).
    void fitImage();
    /// One image pixel on one device pixel (View ▸ Actual pixels).
    void showActualPixels();
    /// The zoom in percent while an image is shown and not fitted.
    std::optional<int> zoomPercent() const;
    /// Where the split view's divider stands, in the stage's own pixels;
    /// nothing when no split image is shown. A drag on it moves it.
    std::optional<double> dividerX() const;

    const StageContent& content() const { return content_; }
    /// Where the image (the whole block when tiled) is drawn, in the stage's
    /// own pixels; empty without one.
    QRectF imageRect() const;
    /// Where each copy of the image lies, in device pixels.
    ImageLayout layout() const;
    const StageZoom& zoom() const { return zoom_; }
    const FittedImage& picture() const { return picture_; }
    const FittedImage& splitPicture() const { return splitPicture_; }
    const CheckerPainter& checker() const { return checker_; }
    LitPreview* litPreview() const { return lit_; }
    View3DPreview* view3dPreview() const { return view3d_; }

signals:
    void lightMoved(QPointF position);
    /// The 3D view's bar chose another look.
    void view3dLookChanged(const View3DLook& look);
    /// "Save 3D view as PNG…" with the picture to save.
    void view3dSaveRequested(const QImage& picture);
    /// The zoom changed (not a pan): the caption shows its percentage.
    void zoomChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool showsImage() const { return content_.kind == StageContent::Kind::image; }
    bool showsSplit() const { return showsImage() && !content_.splitImage.isNull(); }
    /// Where the image is framed: the whole stage, or its left half with the 3D view beside it.
    QRect imageArea() const;
    void placeGlViews();
    bool nearDivider(QPointF at) const;
    void paintDivider(QPainter& p) const;
    StageZoom::Frame frame() const;
    /// The part of the image in view, in image pixels, over every copy.
    QRect regionInView(const ImageLayout& layout) const;
    /// Asks for the smooth copy the current framing needs, if any.
    void preparePicture();
    void zoomBy(QPointF at, double factor);
    void framingChanged(bool zoomed);
    void updateCursor();

    StageContent content_;
    StageZoom zoom_;
    CheckerPainter checker_;
    FittedImage picture_;
    FittedImage splitPicture_;  // the split image's, of the same part at the same size
    double splitAt_ = 0.5;      // the divider, as a fraction of the stage's width
    bool draggingDivider_ = false;
    double preparedDpr_ = 0;  // the device pixel ratio the picture was prepared for
    std::optional<QPointF> panFrom_;
    LitPreview* lit_ = nullptr;
    View3DPreview* view3d_ = nullptr;
    StageCorners* corners_ = nullptr;
};

}  // namespace corvane::stage
