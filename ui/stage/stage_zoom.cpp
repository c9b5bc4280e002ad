#include "ui/stage/stage_zoom.h"

#include <algorithm>
#include <cmath>

namespace corvane::stage {

namespace {

double fitScale(const StageZoom::Frame& frame) {
    if (frame.content.isEmpty() || frame.box.isEmpty()) return 1;
    return std::min(frame.box.width() / frame.content.width(), frame.box.height() / frame.content.height());
}

// The scales a user can reach: fit, down to 1:1 for a small image, up to
// eight device pixels per image pixel.
double leastScale(const StageZoom::Frame& frame) { return std::min(fitScale(frame), 1 / frame.dpr); }
double mostScale(const StageZoom::Frame& frame) {
    return std::max(fitScale(frame), StageZoom::kMostDevicePixelsPerImagePixel / frame.dpr);
}

// The centre along one axis: the middle when the content is narrower than
// the box, else as far as the content still covers the box.
double clampCentre(double centre, double content, double box, double scale) {
    const double half = box / 2 / scale;
    if (content <= 2 * half) return content / 2;
    return std::clamp(centre, half, content - half);
}

}  // namespace

QRectF ImageLayout::block() const {
    const QRect device = blockDevice();
    return QRectF(device.x() / dpr, device.y() / dpr, device.width() / dpr, device.height() / dpr);
}

// The stored scale and centre are kept within bounds when set; read through
// the frame as well, since a smaller stage narrows the bounds of the centre.
double StageZoom::scale(const Frame& frame) const {
    return fitted_ ? fitScale(frame) : std::clamp(scale_, leastScale(frame), mostScale(frame));
}

QPointF StageZoom::centre(const Frame& frame) const {
    if (fitted_) return QPointF(frame.content.width() / 2, frame.content.height() / 2);
    const double s = scale(frame);
    return QPointF(clampCentre(centre_.x(), frame.content.width(), frame.box.width(), s),
                   clampCentre(centre_.y(), frame.content.height(), frame.box.height(), s));
}

int StageZoom::percent(const Frame& frame) const { return static_cast<int>(std::lround(scale(frame) * frame.dpr * 100)); }

void StageZoom::set(const Frame& frame, double scale, QPointF centre) {
    scale_ = std::clamp(scale, leastScale(frame), mostScale(frame));
    centre_ = QPointF(clampCentre(centre.x(), frame.content.width(), frame.box.width(), scale_),
                      clampCentre(centre.y(), frame.content.height(), frame.box.height(), scale_));
    fitted_ = false;
}

void StageZoom::zoomAbout(const Frame& frame, QPointF at, double factor) {
    if (frame.content.isEmpty() || frame.box.isEmpty()) return;
    const double before = scale(frame);
    const double fit = fitScale(frame);
    const double after = std::clamp(before * factor, leastScale(frame), mostScale(frame));
    // Fit is a stop on the way: zooming across it lands on it, and stays fitted.
    if ((before > fit && after <= fit) || (before < fit && after >= fit) || (fitted_ && after == fit)) {
        fitted_ = true;
        return;
    }
    const QPointF fromCentre = at - frame.box.center();
    const QPointF under = centre(frame) + fromCentre / before;
    set(frame, after, under - fromCentre / after);
}

void StageZoom::showActualPixels(const Frame& frame) { set(frame, 1 / frame.dpr, centre(frame)); }

void StageZoom::panBy(const Frame& frame, QPointF delta) {
    if (fitted_) return;  // everything is in view already
    set(frame, scale(frame), centre(frame) - delta / scale(frame));
}

void StageZoom::retile(const Frame& frame, QSizeF image, bool tiled) {
    if (fitted_ || image.isEmpty()) return;
    QPointF centre = centre_;
    if (tiled) {
        centre += QPointF(image.width(), image.height());
    } else {
        centre.setX(std::fmod(std::fmod(centre.x(), image.width()) + image.width(), image.width()));
        centre.setY(std::fmod(std::fmod(centre.y(), image.height()) + image.height(), image.height()));
    }
    // A block zoomed out further than its single image fits is shown fitted.
    if (scale_ <= fitScale(frame)) {
        fitted_ = true;
        return;
    }
    set(frame, scale_, centre);
}

ImageLayout layoutImage(const StageZoom& zoom, QSize image, int copies, const QRectF& box, double dpr) {
    ImageLayout layout;
    layout.copies = copies;
    layout.dpr = dpr;
    if (image.isEmpty() || box.isEmpty()) return layout;
    const StageZoom::Frame frame{QSizeF(image) * copies, box, dpr};
    const double deviceScale = zoom.scale(frame) * dpr;
    // Whole device pixels per copy, so the copies of the tiled view abut exactly.
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * deviceScale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * deviceScale)));
    const QPointF centre = zoom.centre(frame);
    const double left = box.center().x() * dpr - centre.x() / image.width() * width;
    const double top = box.center().y() * dpr - centre.y() / image.height() * height;
    layout.firstCopy = QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), width, height);
    return layout;
}

}  // namespace corvane::stage
