#include "ui/stage/lit/lit_preview.h"

#include "ui/stage/gl_support.h"
#include "ui/stage/lit/lit_view.h"
#include "ui/stage/stage_chrome.h"

#include <QPainter>

namespace corvane::stage {

LitPreview::LitPreview(QWidget* parent) : QWidget(parent) {
    // Made at once rather than on first use: a GL view added to a window that
    // is already showing makes the window recreate its surface, which flickers.
    if (openGlViewsAvailable()) {
        view_ = new LitView(this);
        view_->hide();
        connect(view_, &LitView::lightMoved, this, &LitPreview::lightMoved);
    }
}

void LitPreview::present(const LitInputs& inputs) {
    QString placeholder;
    if (!inputs.program || !view_) placeholder = QStringLiteral("Lit preview unavailable on this build.");
    else if (inputs.colourImage.isNull()) placeholder = QStringLiteral("Generate maps and load a colour texture for the lit preview.");

    if (placeholder != placeholder_) {
        placeholder_ = placeholder;
        update();
    }
    if (!view_) return;
    if (placeholder_.isEmpty()) {
        view_->present(inputs);
        view_->setVisible(true);
    } else {
        view_->setVisible(false);
    }
}

void LitPreview::paintEvent(QPaintEvent*) {
    if (placeholder_.isEmpty()) return;
    QPainter p(this);
    paintPlaceholder(p, QRectF(rect()).adjusted(24, 24, -24, -24), placeholder_);
}

void LitPreview::resizeEvent(QResizeEvent*) {
    if (view_) view_->setGeometry(rect());
}

}  // namespace corvane::stage
