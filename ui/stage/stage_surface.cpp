#include "ui/stage/stage_surface.h"

#include "ui/stage/image_fit.h"
#include "ui/stage/lit_preview.h"
#include "ui/stage/placeholder_text.h"
#include "ui/stage/stage_corners.h"
#include "ui/stage/stage_palette.h"

#include <QPainter>

namespace corvane::stage {

namespace {

QRectF imageBox(const QWidget& stage) { return QRectF(stage.rect()).adjusted(kImageMargin, kImageMargin, -kImageMargin, -kImageMargin); }

}  // namespace

StageSurface::StageSurface(QWidget* parent) : QWidget(parent) {
    lit_ = new LitPreview(this);
    lit_->hide();
    corners_ = new StageCorners(this);
    corners_->hide();
    connect(lit_, &LitPreview::lightMoved, this, &StageSurface::lightMoved);
    connect(&picture_, &FittedImage::updated, this, [this] {
        if (content_.kind == StageContent::Kind::image) update();
    });
}

void StageSurface::present(const StageContent& content) {
    const StageContent::Kind before = content_.kind;
    const bool repaint = content.kind != before || (content.kind == StageContent::Kind::text && content.text != content_.text);
    content_ = content;

    switch (content_.kind) {
    case StageContent::Kind::text:
        // The picture would only keep an image alive that the page no longer shows here.
        picture_.clear();
        break;
    case StageContent::Kind::image:
        preparePicture();  // paints when the picture changes
        break;
    case StageContent::Kind::lit:
        lit_->present(content_.lit);
        break;
    }
    const bool lit = content_.kind == StageContent::Kind::lit;
    if (lit_->isVisible() != lit) {
        lit_->setVisible(lit);
        corners_->setVisible(lit);
        if (lit) corners_->raise();
    }
    if (repaint) update();
}

QRectF StageSurface::imageRect() const {
    if (content_.kind != StageContent::Kind::image) return {};
    QSize ignored;
    return snapToDevice(fitInside(content_.image.size(), imageBox(*this)), devicePixelRatioF(), &ignored);
}

void StageSurface::preparePicture() {
    preparedDpr_ = devicePixelRatioF();
    QSize deviceSize;
    snapToDevice(fitInside(content_.image.size(), imageBox(*this)), devicePixelRatioF(), &deviceSize);
    picture_.request(content_.image, deviceSize);
}

void StageSurface::resizeEvent(QResizeEvent*) {
    lit_->setGeometry(rect().adjusted(1, 1, -1, -1));
    corners_->setGeometry(rect());
    if (content_.kind == StageContent::Kind::image) preparePicture();
}

void StageSurface::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: the picture is made again, once.
    if (content_.kind == StageContent::Kind::image && devicePixelRatioF() != preparedDpr_) preparePicture();
    QPainter p(this);
    // Background, checkerboard and outline in one blit; outside the rounded
    // corners the backdrop is transparent and the page shows.
    p.drawPixmap(0, 0, checker_.backdrop(size(), devicePixelRatioF()));
    switch (content_.kind) {
    case StageContent::Kind::text:
        paintPlaceholder(p, imageBox(*this), content_.text);
        break;
    case StageContent::Kind::image:
        if (!picture_.picture().isNull()) p.drawImage(imageRect(), picture_.picture());
        break;
    case StageContent::Kind::lit:
        break;  // the preview above draws itself
    }
}

}  // namespace corvane::stage
