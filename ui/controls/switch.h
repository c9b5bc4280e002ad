#pragma once

#include "ui/controls/checkable_button.h"

#include <QString>

namespace corvane {

/// A labelled on/off switch: the label fills the row, the switch stands at
/// the right. A check box to Qt and to screen readers: a click, Space,
/// Return or an assistive tool's toggle flips it and emits
/// QAbstractButton::toggled(on); present() shows the owner's stored state
/// quietly, so `toggled` only ever reports the user.
class Switch : public CheckableButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    void present(const QString& labelText, bool value);

    QString labelText() const { return text(); }
    bool value() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF trackRect() const;
};

}  // namespace corvane
