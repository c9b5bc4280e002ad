/*
 * Routes mouse, keyboard and owner-driven changes of a checkable button. User actions end in
 * click(), which asks nextCheckState() whether to flip; under byOwner the state waits for
 * showChecked(). Arrow keys pass focus and a click to a sibling, and the focus handlers remember
 * whether the keyboard brought the focus.
 */
#include "ui/controls/checkable_button.h"

#include "ui/controls/control_accessibility.h"
#include "ui/controls/keyboard_focus.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <cstdlib>

namespace corvane {

CheckableButton::CheckableButton(Checking checking, int accessibleRole, QWidget* parent)
    : QAbstractButton(parent), checking_(checking), accessibleRole_(accessibleRole) {
    installControlAccessibility();
    setCheckable(true);
    // Qt then repaints on mouse enter and leave, which a hover look drawn in paintEvent needs.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void CheckableButton::showChecked(bool checked) {
    if (checked == isChecked()) return;
    {
        // Holds back toggled, so an update from the owner is not mistaken for a user's action.
        const QSignalBlocker quiet(this);
        setChecked(checked);
    }
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true when unchecking as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void CheckableButton::nextCheckState() {
    // Under byOwner the state stays put, yet clicked is still emitted.
    if (checking_ == Checking::byClick) QAbstractButton::nextCheckState();
}

void CheckableButton::keyPressEvent(QKeyEvent* event) {
    // Space is QAbstractButton's (press on the key, click on its release);
    // Return and Enter click at once, as on a dialog's buttons.
    const int key = event->key();
    // Ignoring auto-repeat makes a held key click once.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    if (checking_ == Checking::byOwner && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        moveAlong(key);  // at the group's edge, nothing: the arrow does not scroll the panel either
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CheckableButton::moveAlong(int key) {
    if (!parentWidget()) return;
    const QPoint from = geometry().center();
    CheckableButton* nearest = nullptr;
    int nearestDistance = 0;
    for (CheckableButton* other : parentWidget()->findChildren<CheckableButton*>(Qt::FindDirectChildrenOnly)) {
        // Comparing meta-objects demands the exact same class, so different kinds of button under
        // one parent stay separate groups.
        if (other == this || other->metaObject() != metaObject() || !other->isVisible() || !other->isEnabled()) continue;
        const QPoint to = other->geometry().center();
        const int along = key == Qt::Key_Left ? from.x() - to.x() : key == Qt::Key_Right ? to.x() - from.x()
                          : key == Qt::Key_Up ? from.y() - to.y() : to.y() - from.y();
        // Drops siblings behind or level with this one; along is positive only in the arrow's
        // direction.
        if (along <= 0) continue;
        // Straight on first: a step across counts double.
        const int across = key == Qt::Key_Left || key == Qt::Key_Right ? std::abs(to.y() - from.y()) : std::abs(to.x() - from.x());
        // A sibling 100 ahead and in line costs 100; one 60 ahead but 30 aside costs 120 and
        // loses.
        const int distance = along + 2 * across;
        // On a tie the sibling found first stays.
        if (!nearest || distance < nearestDistance) {
            nearest = other;
            nearestDistance = distance;
        }
    }
    if (!nearest) return;
    nearest->setFocus(Qt::TabFocusReason);  // a keyboard move: the ring follows
    nearest->click();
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

// The whole rectangle takes presses, including corners a subclass leaves undrawn.
bool CheckableButton::hitButton(const QPoint& position) const { return rect().contains(position); }

}  // namespace corvane
