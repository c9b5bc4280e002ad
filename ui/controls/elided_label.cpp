/*
 * Paints one line of text, cut to the width at hand. Painting and the tooltip check share one
 * chain: the text is first capped in length, then elided to the width inside the margins. Nothing
 * is cached here, so each paint measures afresh with the current text, font and width.
 */
#include "ui/controls/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace corvane {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWordWrap(false);
}

namespace {

// More characters than any screen shows on one line: the rest of a longer
// text is cut before it is measured, which for megabytes would take minutes.
constexpr qsizetype kMostMeasured = 2000;

}  // namespace

QString ElidedLabel::measuredText() const {
    const QString& whole = text();
    if (whole.size() <= kMostMeasured) return whole;
    const QString ellipsis(QChar(0x2026));
    switch (mode_) {
        case Qt::ElideLeft:
            return ellipsis + whole.right(kMostMeasured);
        case Qt::ElideMiddle:
            // With the cap at 2000, a 5000-character text keeps its first 1000 and last 1000
            // characters around the ellipsis.
            return whole.left(kMostMeasured / 2) + ellipsis + whole.right(kMostMeasured / 2);
        default:
            return whole.left(kMostMeasured) + ellipsis;
    }
}

QString ElidedLabel::shownText() const {
    const QRect area = contentsRect();
    return fontMetrics().elidedText(measuredText(), mode_, area.width());
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(measuredText()) + m.left() + m.right() + 1, fontMetrics().height() + m.top() + m.bottom()};
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The tooltip takes the capped text, so a huge one stays at 2000 characters plus the
        // ellipsis.
        if (isElided()) QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), measuredText(), this);
        else QToolTip::hideText();
        // Handled even when nothing is cut; a tooltip set on the label goes to QLabel instead.
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace corvane
