#pragma once

#include <QFocusEvent>

namespace corvane {

/// Whether focus arrived from the keyboard. Controls show their focus halo
/// only then: a click focuses without it.
inline bool cameFromKeyboard(const QFocusEvent& event) {
    return event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
}

}  // namespace corvane
