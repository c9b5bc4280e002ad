#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

/// A labelled on/off switch: the label fills the row, the switch stands at the
/// right. It shows the value it is given and reports a toggle; the owner
/// stores the new state.
class Switch : public QWidget {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    void present(const QString& labelText, bool value);

    QString labelText() const { return labelText_; }
    bool value() const { return value_; }

    QSize sizeHint() const override;

signals:
    /// The new state the user asked for.
    void toggled(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString labelText_;
    bool value_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;  ///< focus came by Tab: show the focus halo
};

}  // namespace corvane
