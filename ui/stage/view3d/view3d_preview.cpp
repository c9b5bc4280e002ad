#include "ui/stage/view3d/view3d_preview.h"

#include "ui/stage/gl_support.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/view3d/shader_warm_up.h"
#include "ui/stage/view3d/view3d_bar.h"
#include "ui/theme/theme.h"

#include <QPainter>

namespace corvane::stage {

namespace {

constexpr int kBarInset = 12;

}  // namespace

View3DPreview::View3DPreview(View3DShaders shaders, QWidget* parent) : QWidget(parent) {
    if (!openGlViewsAvailable()) {
        reason_ = QStringLiteral("3D view unavailable: OpenGL cannot start on this system.");
        return;
    }
    // Made at once rather than on first use: a GL view added to a window that
    // is already showing makes the window recreate its surface, which flickers.
    warmUpView3DShaders(shaders);
    view_ = new View3D(std::move(shaders), this);
    view_->hide();
    bar_ = new View3DBar(this);
    bar_->hide();
    connect(view_, &View3D::failed, this, &View3DPreview::showReason);
    connect(view_, &View3D::saveRequested, this, [this] { emit saveRequested(view_->grabFramebuffer()); });
    connect(bar_, &View3DBar::lookChanged, this, &View3DPreview::lookChanged);
}

void View3DPreview::present(const View3DInputs& inputs) {
    if (!view_) return;
    bar_->present(inputs.look);
    view_->present(inputs);
    const bool drawing = reason_.isEmpty();
    if (view_->isVisible() != drawing) view_->setVisible(drawing);
    if (bar_->isVisible() != drawing) {
        bar_->setVisible(drawing);
        bar_->raise();
    }
}

void View3DPreview::showReason(const QString& reason) {
    reason_ = reason;
    // Hidden after the failed build returns: the view cannot hide itself while it initialises.
    QMetaObject::invokeMethod(this, [this] {
        view_->hide();
        bar_->hide();
        update();
    }, Qt::QueuedConnection);
}

void View3DPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (reason_.isEmpty()) {
        // The bar's strip in the picture's own background, so the two read as one view.
        if (view_) p.fillRect(QRect(0, 0, width(), view_->y()), theme::colour(stageBackground));
        return;
    }
    paintPlaceholder(p, QRectF(rect()).adjusted(24, 24, -24, -24), reason_);
}

void View3DPreview::resizeEvent(QResizeEvent*) {
    if (!view_) return;
    // The bar in a strip of its own above the picture, so it never covers the shape.
    const QSize bar = bar_->sizeHint();
    bar_->setGeometry(kBarInset, kBarInset, std::min(bar.width(), width() - 2 * kBarInset), bar.height());
    const int below = std::min(height(), bar.height() + 2 * kBarInset);
    view_->setGeometry(0, below, width(), height() - below);
}

}  // namespace corvane::stage
