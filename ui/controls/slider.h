#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

/// A labelled continuous slider with a value text. It keeps no position of
/// its own: the owner shows a value, stores each reported change and shows
/// the new value at its next rebuild.
class Slider : public QWidget {
    Q_OBJECT

public:
    explicit Slider(QWidget* parent = nullptr);

    /// Shows the label, the formatted value text and the thumb at `value`
    /// (drawn clamped to [min, max]; the value text is shown as given).
    void present(const QString& labelText, const QString& valueText, double value, double min, double max);

    QString labelText() const { return labelText_; }
    QString valueText() const { return valueText_; }
    double value() const { return value_; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    /// The track and the thumb's centre, in widget coordinates.
    QRectF trackRect() const;
    QPointF thumbCentre() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// A new position within [min, max], on every step of a drag and on a tap on the track.
    void changed(double position);
    /// Once, when the user lets go.
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double positionAt(double x) const;

    QString labelText_;
    QString valueText_;
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
    bool pressed_ = false;
    double lastReported_ = 0;     ///< the last position of this drag sent by `changed`
    bool keyboardFocus_ = false;  ///< focus came by Tab: show the focus halo
};

}  // namespace corvane
