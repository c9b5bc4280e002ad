#include "ui/stage/stage_surface.h"

#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace corvane::stage {

namespace {

// One notch of a mouse wheel zooms by a quarter.
constexpr double kZoomPerNotch = 1.25;
// A press this close to the split view's divider takes hold of it.
constexpr double kDividerReach = 8;

QRectF marginsIn(const QRect& area) { return QRectF(area).adjusted(kImageMargin, kImageMargin, -kImageMargin, -kImageMargin); }

QRect inDevicePixels(const QRect& area, double dpr) {
    return QRect(static_cast<int>(std::lround(area.left() * dpr)), static_cast<int>(std::lround(area.top() * dpr)),
                 static_cast<int>(std::lround(area.width() * dpr)), static_cast<int>(std::lround(area.height() * dpr)));
}

// Where `region` (image pixels) of an image of `image` pixels lies inside
// `copy` (device pixels), on the same grid as the copy itself.
// `region` of an image of `from` pixels as the same part of one of `to` pixels.
QRect scaledRegion(const QRect& region, QSize from, QSize to) {
    if (from == to || from.isEmpty()) return region;
    const double sx = static_cast<double>(to.width()) / from.width();
    const double sy = static_cast<double>(to.height()) / from.height();
    const QPoint topLeft(static_cast<int>(std::floor(region.left() * sx)), static_cast<int>(std::floor(region.top() * sy)));
    const QPoint end(static_cast<int>(std::ceil((region.left() + region.width()) * sx)),
                     static_cast<int>(std::ceil((region.top() + region.height()) * sy)));
    return QRect(topLeft, end - QPoint(1, 1)) & QRect(QPoint(0, 0), to);
}

QRect deviceRectOf(const QRect& region, const QRect& copy, QSize image) {
    const double sx = static_cast<double>(copy.width()) / image.width();
    const double sy = static_cast<double>(copy.height()) / image.height();
    const int left = static_cast<int>(std::lround(region.left() * sx));
    const int top = static_cast<int>(std::lround(region.top() * sy));
    const int right = static_cast<int>(std::lround((region.left() + region.width()) * sx));
    const int bottom = static_cast<int>(std::lround((region.top() + region.height()) * sy));
    return QRect(copy.left() + left, copy.top() + top, right - left, bottom - top);
}

}  // namespace

StageSurface::StageSurface(QWidget* parent) : QWidget(parent) {
    lit_ = new LitPreview(this);
    lit_->hide();
    view3d_ = new View3DPreview(builtInView3DShaders(), this);
    view3d_->hide();
    corners_ = new StageCorners(this);
    corners_->hide();
    connect(lit_, &LitPreview::lightMoved, this, &StageSurface::lightMoved);
    connect(view3d_, &View3DPreview::lookChanged, this, &StageSurface::view3dLookChanged);
    connect(view3d_, &View3DPreview::saveRequested, this, &StageSurface::view3dSaveRequested);
    connect(&picture_, &FittedImage::updated, this, [this] {
        if (showsImage()) update();
    });
    connect(&splitPicture_, &FittedImage::updated, this, [this] {
        if (showsSplit()) update();
    });
}

void StageSurface::present(const StageContent& content) {
    const StageContent before = content_;
    content_ = content;

    switch (content_.kind) {
        case StageContent::Kind::text:
            // The picture would only keep an image alive that the page no longer shows here.
            picture_.clear();
            splitPicture_.clear();
            break;
        case StageContent::Kind::image:
            if (before.kind == StageContent::Kind::image && before.copies != content_.copies) {
                zoom_.retile(frame(), QSizeF(content_.framedSize()), content_.copies > 1);
            }
            if (content_.view3dBeside) view3d_->present(content_.view3d);
            if (content_.view3dBeside != before.view3dBeside) placeGlViews();
            preparePicture();  // paints when the picture changes
            break;
        case StageContent::Kind::lit:
            lit_->present(content_.lit);
            break;
        case StageContent::Kind::view3d:
            view3d_->present(content_.view3d);
            break;
    }
    const bool lit = content_.kind == StageContent::Kind::lit;
    if (lit_->isVisible() != lit) lit_->setVisible(lit);
    const bool view3d = content_.kind == StageContent::Kind::view3d || (content_.kind == StageContent::Kind::image && content_.view3dBeside);
    if (content_.kind != StageContent::Kind::image && before.view3dBeside) placeGlViews();
    if (view3d_->isVisible() != view3d) view3d_->setVisible(view3d);
    updateCursor();

    if (!showsSplit()) splitPicture_.clear();
    // The divider answers the pointer's hover only while it is there.
    if (hasMouseTracking() != showsSplit()) setMouseTracking(showsSplit());
    const bool repaint = content_.kind != before.kind || content_.text != before.text ||
                         content_.image.cacheKey() != before.image.cacheKey() || content_.copies != before.copies ||
                         content_.splitImage.cacheKey() != before.splitImage.cacheKey() ||
                         content_.view3dBeside != before.view3dBeside;
    if (repaint) update();
}

void StageSurface::fitImage() {
    if (zoom_.isFitted()) return;
    zoom_.fit();
    framingChanged(true);
}

void StageSurface::showActualPixels() {
    if (!showsImage()) return;
    zoom_.showActualPixels(frame());
    framingChanged(true);
}

std::optional<int> StageSurface::zoomPercent() const {
    if (!showsImage() || zoom_.isFitted()) return std::nullopt;
    return zoom_.percent(frame());
}

std::optional<double> StageSurface::dividerX() const {
    if (!showsSplit()) return std::nullopt;
    return splitAt_ * width();
}

bool StageSurface::nearDivider(QPointF at) const {
    const auto x = dividerX();
    return x && std::abs(at.x() - *x) <= kDividerReach;
}

StageZoom::Frame StageSurface::frame() const {
    // A reduced preview is framed as the map it stands in for, so the zoom and pan hold across it.
    return {QSizeF(content_.framedSize()) * content_.copies, marginsIn(imageArea()), devicePixelRatioF()};
}

ImageLayout StageSurface::layout() const {
    if (!showsImage()) return {};
    return layoutImage(zoom_, content_.framedSize(), content_.copies, marginsIn(imageArea()), devicePixelRatioF());
}

QRectF StageSurface::imageRect() const {
    const ImageLayout placed = layout();
    return placed.isEmpty() ? QRectF() : placed.block();
}

QRect StageSurface::regionInView(const ImageLayout& placed) const {
    const QSize image = content_.image.size();
    const QRect stage = inDevicePixels(imageArea(), devicePixelRatioF());
    double left = image.width(), top = image.height(), right = 0, bottom = 0;
    for (int j = 0; j < placed.copies; ++j) {
        for (int i = 0; i < placed.copies; ++i) {
            const QRect copy = placed.copy(i, j);
            const QRect shown = copy & stage;
            if (shown.isEmpty()) continue;
            const double sx = static_cast<double>(image.width()) / copy.width();
            const double sy = static_cast<double>(image.height()) / copy.height();
            left = std::min(left, (shown.left() - copy.left()) * sx);
            top = std::min(top, (shown.top() - copy.top()) * sy);
            right = std::max(right, (shown.left() + shown.width() - copy.left()) * sx);
            bottom = std::max(bottom, (shown.top() + shown.height() - copy.top()) * sy);
        }
    }
    if (right <= left || bottom <= top) return {};
    const QPoint topLeft(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)));
    const QPoint end(static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom)));
    return QRect(topLeft, end - QPoint(1, 1)) & QRect(QPoint(0, 0), image);
}

void StageSurface::preparePicture() {
    preparedDpr_ = devicePixelRatioF();
    if (!showsImage()) return;
    const ImageLayout placed = layout();
    if (placed.isEmpty()) {
        picture_.clear();
        return;
    }
    // At 1:1 and above the pixels are drawn straight from the image.
    const QSize image = content_.image.size();
    if (placed.deviceScale(image) >= 1) return;
    const QRect inView = regionInView(placed);
    if (inView.isEmpty()) return;
    const QRect asked = picture_.region();
    // The split image (the source beside its map) is framed as the map is:
    // the same part, in its own pixels (a reduced preview has fewer), at the same size.
    const auto prepareSplit = [this, image] {
        if (showsSplit()) splitPicture_.request(content_.splitImage, scaledRegion(picture_.region(), image, content_.splitImage.size()), picture_.size());
    };
    if (picture_.sourceKey() == content_.image.cacheKey() && asked.contains(inView) &&
        picture_.size() == deviceRectOf(asked, placed.firstCopy, image).size()) {
        prepareSplit();
        return;  // the last copy still covers the view at this scale
    }
    // A margin around the view, so a short pan needs no new copy; when that
    // is most of the image, all of it, which serves every pan.
    QRect wanted = inView.adjusted(-inView.width() / 2, -inView.height() / 2, inView.width() / 2, inView.height() / 2) &
                   QRect(QPoint(0, 0), image);
    if (wanted.width() * 4 >= image.width() * 3 && wanted.height() * 4 >= image.height() * 3) wanted = QRect(QPoint(0, 0), image);
    picture_.request(content_.image, wanted, deviceRectOf(wanted, placed.firstCopy, image).size(),
                     content_.live ? FittedImage::StandIn::fullSize : FittedImage::StandIn::small);
    prepareSplit();
}

void StageSurface::zoomBy(QPointF at, double factor) {
    if (!showsImage()) return;
    const bool wasFitted = zoom_.isFitted();
    zoom_.zoomAbout(frame(), at, factor);
    if (wasFitted && zoom_.isFitted()) return;  // zoomed out at fit: nothing moves
    framingChanged(true);
}

void StageSurface::framingChanged(bool zoomed) {
    preparePicture();
    updateCursor();
    update();
    if (zoomed) emit zoomChanged();
}

void StageSurface::updateCursor() {
    // An image that reaches past the stage can be dragged; the corners are
    // drawn over it, as over the GL views.
    const bool glView = content_.kind == StageContent::Kind::lit || content_.kind == StageContent::Kind::view3d || content_.view3dBeside;
    const bool zoomed = showsImage() && !zoom_.isFitted();
    if (draggingDivider_) setCursor(Qt::SplitHCursor);
    else if (zoomed) setCursor(panFrom_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else unsetCursor();
    const bool corners = glView || zoomed;
    if (corners_->isVisible() != corners) {
        corners_->setVisible(corners);
        if (corners) corners_->raise();
    }
}

QRect StageSurface::imageArea() const {
    return content_.view3dBeside ? QRect(0, 0, width() / 2, height()) : rect();
}

void StageSurface::placeGlViews() {
    lit_->setGeometry(rect().adjusted(1, 1, -1, -1));
    const QRect view3dArea = content_.view3dBeside ? QRect(width() / 2, 0, width() - width() / 2, height()) : rect();
    if (view3d_->geometry() != view3dArea.adjusted(1, 1, -1, -1)) view3d_->setGeometry(view3dArea.adjusted(1, 1, -1, -1));
}

void StageSurface::resizeEvent(QResizeEvent*) {
    placeGlViews();
    corners_->setGeometry(rect());
    preparePicture();
}

bool StageSurface::event(QEvent* event) {
    // A trackpad's pinch: the value is the change of scale since the last step.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && showsImage()) {
            zoomBy(gesture->position(), 1 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void StageSurface::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    if (!showsImage() || notches == 0) {
        event->ignore();
        return;
    }
    zoomBy(event->position(), std::pow(kZoomPerNotch, notches / 120.0));
    event->accept();
}

void StageSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !showsImage()) return QWidget::mousePressEvent(event);
    if (nearDivider(event->position())) {
        draggingDivider_ = true;
        updateCursor();
        return;
    }
    panFrom_ = event->position();
    updateCursor();
}

void StageSurface::mouseMoveEvent(QMouseEvent* event) {
    if (draggingDivider_) {
        splitAt_ = width() > 0 ? std::clamp(event->position().x() / width(), 0.0, 1.0) : 0.5;
        update();
        return;
    }
    if (!panFrom_) {
        // Hovering: the divider shows that it can be dragged.
        if (nearDivider(event->position())) setCursor(Qt::SplitHCursor);
        else updateCursor();
        return QWidget::mouseMoveEvent(event);
    }
    const QPointF delta = event->position() - *panFrom_;
    panFrom_ = event->position();
    if (zoom_.isFitted()) return;
    zoom_.panBy(frame(), delta);
    framingChanged(false);
}

void StageSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && draggingDivider_) {
        draggingDivider_ = false;
        updateCursor();
        return;
    }
    if (event->button() != Qt::LeftButton || !panFrom_) return QWidget::mouseReleaseEvent(event);
    panFrom_.reset();
    updateCursor();
}

void StageSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !showsImage()) return;
    // On the divider a double-click puts it back in the middle; elsewhere it fits.
    if (nearDivider(event->position())) {
        splitAt_ = 0.5;
        update();
        return;
    }
    fitImage();
}

void StageSurface::paintDivider(QPainter& p) const {
    const double x = std::round(*dividerX() * devicePixelRatioF()) / devicePixelRatioF();
    p.setPen(QPen(QColor(theme::accent), 2));
    p.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    // A grip in the middle, so the line reads as something to drag.
    const QRectF grip(x - 5, height() / 2.0 - 18, 10, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(theme::accent));
    p.drawRoundedRect(grip, 5, 5);
}

void StageSurface::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: the picture is made again, once.
    if (showsImage() && devicePixelRatioF() != preparedDpr_) preparePicture();
    QPainter p(this);
    // Background, checkerboard and outline in one blit; outside the rounded
    // corners the backdrop is transparent and the page shows.
    p.drawPixmap(0, 0, checker_.backdrop(size(), devicePixelRatioF()));
    switch (content_.kind) {
        case StageContent::Kind::text:
            paintPlaceholder(p, marginsIn(imageArea()), content_.text);
            return;
        case StageContent::Kind::lit:
        case StageContent::Kind::view3d:
            return;  // the view above draws itself
        case StageContent::Kind::image:
            break;
    }
    const ImageLayout placed = layout();
    if (placed.isEmpty()) return;
    const QSize image = content_.image.size();
    const double dpr = devicePixelRatioF();
    // Drawn in device pixels, where the copies and the smooth picture are placed.
    p.scale(1 / dpr, 1 / dpr);
    const QRect inside = inDevicePixels(imageArea(), dpr).adjusted(1, 1, -1, -1);
    const bool sharp = placed.deviceScale(image) >= 1;
    // A reduced preview enlarged is smoothed: its pixels are not the map's.
    if (sharp && content_.framedSize() != image) p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& picture = picture_.picture();
    const bool havePicture = !sharp && !picture.isNull() && picture_.sourceKey() == content_.image.cacheKey();
    // Until a copy of the part in view arrives, the image itself stands in, nearest-pixel.
    const QRect inView = regionInView(placed);
    const bool pictureCovers = havePicture && picture_.pictureRegion().contains(inView);
    const QImage& splitPicture = splitPicture_.picture();
    const bool haveSplitPicture =
        !sharp && !splitPicture.isNull() && splitPicture_.sourceKey() == content_.splitImage.cacheKey();
    const QSize split = content_.splitImage.size();
    const bool splitPictureCovers = haveSplitPicture && splitPicture_.pictureRegion().contains(scaledRegion(inView, image, split));
    // In the split view the map is drawn right of the divider and the split image left of it.
    QRect mapSide = inside;
    QRect splitSide;
    if (showsSplit()) {
        const int divider = static_cast<int>(std::lround(*dividerX() * dpr));
        splitSide = QRect(inside.left(), inside.top(), divider - inside.left(), inside.height()) & inside;
        mapSide = QRect(divider, inside.top(), inside.right() + 1 - divider, inside.height()) & inside;
    }
    for (int j = 0; j < placed.copies; ++j) {
        for (int i = 0; i < placed.copies; ++i) {
            const QRect copy = placed.copy(i, j);
            if (const QRect shown = copy & mapSide; !shown.isEmpty()) {
                p.setClipRect(shown);
                if (!pictureCovers) p.drawImage(QRectF(copy), content_.image);
                if (havePicture) p.drawImage(QRectF(deviceRectOf(picture_.pictureRegion(), copy, image)), picture);
            }
            if (const QRect shown = copy & splitSide; !shown.isEmpty()) {
                p.setClipRect(shown);
                if (!splitPictureCovers) p.drawImage(QRectF(copy), content_.splitImage);
                if (haveSplitPicture) p.drawImage(QRectF(deviceRectOf(splitPicture_.pictureRegion(), copy, split)), splitPicture);
            }
        }
    }
    if (showsSplit()) {
        p.resetTransform();
        p.setClipping(false);
        p.setRenderHint(QPainter::Antialiasing);
        paintDivider(p);
    }
    if (content_.view3dBeside) {
        // A hairline where the map's half ends and the 3D view's begins.
        p.resetTransform();
        p.setClipping(false);
        p.fillRect(QRect(width() / 2, 0, 1, height()), theme::colour(theme::hairline));
    }
}

}  // namespace corvane::stage
