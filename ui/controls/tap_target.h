#pragma once

#include <QWidget>

namespace corvane {

/// A widget that is one tap target: a left press then a release inside it
/// emits `tapped` (letting go outside cancels), and so do Space and Enter
/// when it has focus. Subclasses paint, and may show the press.
class TapTarget : public QWidget {
    Q_OBJECT

public:
    explicit TapTarget(QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    bool isPressed() const { return pressed_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace corvane
