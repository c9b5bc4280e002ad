#include "ui/stage/lit/light_gesture.h"

#include <QLineF>

namespace corvane::stage {

void LightGesture::press(QPointF at) {
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = at;
    last_ = at;
    requested_.reset();
}

std::optional<QPointF> LightGesture::move(QPointF at, QPointF light) {
    if (!pressed_) return std::nullopt;
    if (!dragging_) {
        if (QLineF(pressedAt_, at).length() < threshold_) return std::nullopt;
        dragging_ = true;
    }
    // The first step of a drag includes the travel below the threshold, so
    // the light moves by exactly as much as the pointer did since the press.
    // Later steps build on the position asked for last, so no movement is lost
    // if the page shows the new light only after the next event.
    const QPointF moved = at - last_;
    last_ = at;
    requested_ = requested_.value_or(light) + moved;
    return requested_;
}

std::optional<QPointF> LightGesture::release() {
    const bool click = pressed_ && !dragging_;
    pressed_ = false;
    dragging_ = false;
    requested_.reset();
    if (!click) return std::nullopt;
    return pressedAt_;
}

}  // namespace corvane::stage
