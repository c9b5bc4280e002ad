/*
 * Hands wheel turns to QComboBox only with focus; otherwise the parent gets them.
 */
#include "ui/controls/panel_drop_down.h"

#include <QWheelEvent>

namespace corvane {

void PanelDropDown::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace corvane
