#include "ui/controls/checkable_button.h"

#include "ui/controls/control_accessibility.h"
#include "ui/controls/keyboard_focus.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace corvane {

CheckableButton::CheckableButton(Checking checking, int accessibleRole, QWidget* parent)
    : QAbstractButton(parent), checking_(checking), accessibleRole_(accessibleRole) {
    installControlAccessibility();
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void CheckableButton::showChecked(bool checked) {
    if (checked == isChecked()) return;
    {
        const QSignalBlocker quiet(this);
        setChecked(checked);
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void CheckableButton::nextCheckState() {
    if (checking_ == Checking::byClick) QAbstractButton::nextCheckState();
}

void CheckableButton::keyPressEvent(QKeyEvent* event) {
    // Space is QAbstractButton's (press on the key, click on its release);
    // Return and Enter click at once, as on a dialog's buttons.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CheckableButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = cameFromKeyboard(*event);
    QAbstractButton::focusInEvent(event);
    update();
}

void CheckableButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

bool CheckableButton::hitButton(const QPoint& position) const { return rect().contains(position); }

}  // namespace corvane
