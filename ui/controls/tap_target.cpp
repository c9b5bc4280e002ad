/*
 * Turns a left press and release, or a key press, into one tapped() signal, with pressed_ carrying
 * the state from press to release.
 */
#include "ui/controls/tap_target.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace corvane {

TapTarget::TapTarget(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void TapTarget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
}

void TapTarget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    // Cleared before the signal, so a slot finds the press already over.
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit tapped();
}

void TapTarget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Held down, a key taps once: its repeats go on to QWidget.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvane
