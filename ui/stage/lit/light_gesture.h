#pragma once

#include <QPointF>

#include <optional>

namespace corvane::stage {

/// Turns pointer input on the lit preview into light positions. A press that
/// ends before the pointer travels `threshold` pixels is a click and puts the
/// light where the pointer went down; past it, a drag moves the light by the
/// pointer's movement. Nothing is clamped: a drag can carry the light off the canvas.
class LightGesture {
public:
    explicit LightGesture(double threshold) : threshold_(threshold) {}

    void press(QPointF at);
    /// The light's new position for a move, given where it is now; nothing
    /// while the press may still become a click.
    std::optional<QPointF> move(QPointF at, QPointF light);
    /// The light's new position when the press ends as a click.
    std::optional<QPointF> release();

private:
    double threshold_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressedAt_;
    QPointF last_;
    std::optional<QPointF> requested_;
};

}  // namespace corvane::stage
