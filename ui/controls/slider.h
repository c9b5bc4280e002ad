#pragma once

#include <QAbstractSlider>
#include <QPointer>
#include <QString>

namespace corvane {

class ValueEditor;

/// A labelled continuous slider with a value text, on QAbstractSlider for
/// focus, keys and the screen reader's slider role. It keeps no position of
/// its own: the owner presents a value, stores each reported change and
/// presents the new value at its next rebuild.
///
/// Signals, for whoever edits a setting through it:
/// - `changed(position)`: a new position within [min, max], in slider units,
///   on every step: each move of a drag, a tap on the track, each press (and
///   auto-repeat) of an arrow, Page Up/Down, Home or End, and a value set by
///   an assistive tool. Cheap work only: it comes at pointer rate.
/// - `released()`: the interaction is over and its last `changed` was final:
///   the mouse button let go (after a drag or a tap), the release of a
///   stepping key (once when the key is held and auto-repeats), and right
///   after a value set by an assistive tool. The place for work that should
///   not run at every step (a bake).
/// - A value typed into the editor that a double-click on the value text (or
///   Return) opens: `changed` with it, then `released`, as a tap would.
/// Every `changed` is followed by one `released` before the next interaction.
/// QAbstractSlider's whole-number value is set quietly by present() and says
/// nothing new; its isSliderDown(), sliderPressed and sliderReleased follow the mouse.
class Slider : public QAbstractSlider {
    Q_OBJECT

public:
    explicit Slider(QWidget* parent = nullptr);

    /// Shows the label, the formatted value text and the thumb at `value`
    /// (drawn clamped to [min, max]; the value text is shown as given).
    void present(const QString& labelText, const QString& valueText, double value, double min, double max);

    QString labelText() const { return labelText_; }
    QString valueText() const { return valueText_; }
    /// The value as presented, in slider units (not clamped), and the range.
    double currentValue() const { return value_; }
    double minimumValue() const { return min_; }
    double maximumValue() const { return max_; }
    /// An arrow key's step: 1 % of the range; Page Up/Down step ten times as far.
    double keyStep() const;
    /// The track and the thumb's centre, in widget coordinates.
    QRectF trackRect() const;
    QPointF thumbCentre() const;
    /// Where the value text is drawn, in widget coordinates.
    QRectF valueTextRect() const;

    /// Opens the editor for a typed value over the value text; its unit is
    /// what follows the number there ("px", "%").
    void openEditor();
    /// The open editor, or null.
    ValueEditor* editor() const;

    /// A position from outside the pointer and the keys (an assistive tool):
    /// clamped into the range, reported as `changed`, then `released`.
    void setFromOutside(double position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(double position);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double positionAt(double x) const;

    QString labelText_;
    QString valueText_;
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
    double lastReported_ = 0;     ///< the last position of this drag sent by `changed`
    int steppingKey_ = 0;         ///< the key whose release ends a keyboard step; 0: none
    bool keyboardFocus_ = false;  ///< focus came by Tab: show the focus ring
    QPointer<ValueEditor> editor_;
    /// A value typed into the editor and the decimals it was typed with (at
    /// most two): shown so while it stands, where the owner's text rounds it.
    double typedValue_ = 0;
    int typedDecimals_ = 0;
};

}  // namespace corvane
