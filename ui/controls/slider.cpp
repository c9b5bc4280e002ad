#include "ui/controls/slider.h"

#include "ui/controls/control_accessibility.h"
#include "ui/controls/keyboard_focus.h"
#include "ui/controls/value_editor.h"
#include "ui/theme/theme.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

// The length of the number that leads a value text ("12 px", "35%").
qsizetype numberLength(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && (text[n].isDigit() || text[n] == u'-' || text[n] == u'.')) ++n;
    return n;
}

constexpr double kTopGap = 3;
constexpr double kTrackThickness = 3;
constexpr double kThumbRadius = 7;
// The halo sets the height of the track band and how far the track stays
// from the sides, so the halo is never cut at either end.
constexpr double kHaloRadius = 12;
constexpr double kTrackBand = 2 * kHaloRadius;
constexpr double kRingRadius = kThumbRadius + 4;  // a dark gap between the amber thumb and its ring
// Keyboard steps are a fraction of the range: the slider has no steps of its own.
constexpr double kKeyStep = 0.01;
constexpr double kPageSteps = 10;
// QAbstractSlider's whole-number value mirrors the position in hundredths
// of a slider unit, for anything that reads the base class.
constexpr double kMirrorUnits = 100;

constexpr int kTextGap = 8;  // between the label and the value text

constexpr int kPressedHaloAlpha = 0x3D;
constexpr int kHoverHaloAlpha = 0x1A;

QFont labelFont() { return theme::font(12); }
QFont valueFont() { return theme::font(12, 600); }

int mirrored(double position) {
    const double scaled = std::round(position * kMirrorUnits);
    if (!(scaled > INT_MIN)) return INT_MIN;  // NaN too
    return scaled < INT_MAX ? static_cast<int>(scaled) : INT_MAX;
}

}  // namespace

Slider::Slider(QWidget* parent) : QAbstractSlider(parent) {
    installControlAccessibility();
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Slider::present(const QString& labelText, const QString& valueText, double value, double min, double max) {
    if (labelText == labelText_ && valueText == valueText_ && value == value_ && min == min_ && max == max_) return;
    const bool valueChanged = value != value_ || valueText != valueText_;
    labelText_ = labelText;
    valueText_ = valueText;
    if (typedDecimals_ > 0 && value == typedValue_) {
        valueText_ = QString::number(value, 'f', typedDecimals_) + valueText.mid(numberLength(valueText));
    } else {
        typedDecimals_ = 0;
    }
    value_ = value;
    min_ = min;
    max_ = max;
    {
        const QSignalBlocker quiet(this);
        setRange(mirrored(min), mirrored(max));
        setValue(mirrored(value));
    }
    setAccessibleName(labelText_);
    if (valueChanged) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

double Slider::keyStep() const { return kKeyStep * (max_ - min_); }

QRectF Slider::trackRect() const {
    const double textRow = QFontMetrics(labelFont()).height();
    const double centreY = kTopGap + textRow + kHaloRadius;
    const double width = std::max(0.0, this->width() - 2 * kHaloRadius);
    return {kHaloRadius, centreY - kTrackThickness / 2, width, kTrackThickness};
}

QPointF Slider::thumbCentre() const {
    const QRectF track = trackRect();
    double fraction = 0;
    // The stored value may lie outside the range (the owner keeps what it was
    // given); the thumb then stands at the nearer end.
    if (max_ > min_ && std::isfinite(value_)) fraction = std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
    return {track.left() + fraction * track.width(), track.center().y()};
}

QRectF Slider::valueTextRect() const {
    const double textRow = trackRect().center().y() - kHaloRadius - kTopGap;
    const double valueWidth = QFontMetrics(valueFont()).horizontalAdvance(valueText_);
    return {width() - valueWidth, kTopGap, valueWidth, textRow};
}

ValueEditor* Slider::editor() const { return editor_.data(); }

void Slider::openEditor() {
    if (editor_ || !(max_ > min_)) return;
    // The unit is the value text's tail after the number: " px", "%" or nothing.
    editor_ = new ValueEditor(value_, min_, max_, valueText_.mid(numberLength(valueText_)), this);
    const QRectF text = valueTextRect();
    const int editorWidth = 96;
    editor_->setGeometry(width() - editorWidth, int(text.top()) - 3, editorWidth, int(std::ceil(text.height())) + 6);
    connect(editor_, &ValueEditor::accepted, this, [this](double position) {
        const QString typed = editor_->field().text().trimmed();
        const qsizetype point = std::max(typed.indexOf(u'.'), typed.indexOf(u','));
        qsizetype decimals = 0;
        if (point >= 0) {
            while (point + 1 + decimals < typed.size() && typed[point + 1 + decimals].isDigit()) ++decimals;
        }
        typedValue_ = position;
        typedDecimals_ = static_cast<int>(std::min<qsizetype>(decimals, 2));
        emit changed(position);
        emit released();
    });
    // The keyboard goes back to the slider, where it was before the editor opened.
    connect(editor_, &ValueEditor::closed, this, [this] {
        // Gone for the slider at once; Qt deletes it once its events are done.
        editor_->hide();
        editor_ = nullptr;
        if (window()->isActiveWindow()) setFocus(Qt::OtherFocusReason);
    });
    editor_->show();
    editor_->field().setFocus(Qt::MouseFocusReason);
}

void Slider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && valueTextRect().adjusted(-6, -3, 0, 3).contains(event->position())) {
        openEditor();
        return;
    }
    QAbstractSlider::mouseDoubleClickEvent(event);
}

double Slider::positionAt(double x) const {
    const QRectF track = trackRect();
    if (track.width() <= 0) return min_;
    const double fraction = (x - track.left()) / track.width();
    // The ends give the range's ends exactly, not a rounding of min + (max − min).
    if (fraction <= 0) return min_;
    if (fraction >= 1) return max_;
    return std::clamp(min_ + fraction * (max_ - min_), min_, max_);
}

void Slider::setFromOutside(double position) {
    if (!std::isfinite(position) || !(max_ >= min_)) return;
    emit changed(std::clamp(position, min_, max_));
    emit released();
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track = trackRect();
    const double textRow = track.center().y() - kHaloRadius - kTopGap;
    // The texts line up with the panel's other rows; only the track keeps clear of the sides.
    const QRectF textRect(0, kTopGap, width(), textRow);

    // The value text keeps its full width; a long label gives way with an ellipsis.
    p.setFont(valueFont());
    p.setPen(theme::colour(theme::accent));
    const int valueWidth = QFontMetrics(valueFont()).horizontalAdvance(valueText_);
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, valueText_);

    p.setFont(labelFont());
    p.setPen(theme::colour(theme::onSurface));
    const int labelRoom = std::max(0, int(textRect.width()) - valueWidth - kTextGap);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(labelFont()).elidedText(labelText_, Qt::ElideRight, labelRoom));

    const QPointF thumb = thumbCentre();
    p.setPen(Qt::NoPen);
    const double r = kTrackThickness / 2;
    p.setBrush(theme::colour(theme::divider));
    p.drawRoundedRect(track, r, r);
    p.setBrush(theme::colour(theme::accent));
    p.drawRoundedRect(QRectF(track.left(), track.top(), thumb.x() - track.left(), track.height()), r, r);

    const bool keyboardFocus = hasFocus() && keyboardFocus_;
    if (isSliderDown() || underMouse()) {
        p.setBrush(theme::colour(theme::accent, isSliderDown() ? kPressedHaloAlpha : kHoverHaloAlpha));
        p.drawEllipse(thumb, kHaloRadius, kHaloRadius);
    }
    if (keyboardFocus) {
        const QRectF ring(thumb.x() - kRingRadius, thumb.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
        theme::drawFocusRing(p, ring, kRingRadius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(theme::colour(theme::accent));
    p.drawEllipse(thumb, kThumbRadius, kThumbRadius);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    // Only the track band is the slider; the text row above it is not a target.
    const QRectF band(0, trackRect().center().y() - kHaloRadius, width(), kTrackBand);
    if (event->button() != Qt::LeftButton || !band.contains(event->position())) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    lastReported_ = positionAt(event->position().x());
    update();
    emit changed(lastReported_);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) return;
    // A drag past an end repeats the same clamped position: report it once.
    const double position = positionAt(event->position().x());
    if (position == lastReported_) return;
    lastReported_ = position;
    emit changed(position);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    if (!isSliderDown() || event->button() != Qt::LeftButton) return;
    setSliderDown(false);
    update();
    emit released();
}

void Slider::keyPressEvent(QKeyEvent* event) {
    const double shown = max_ > min_ ? std::clamp(value_, min_, max_) : min_;
    const double step = keyStep();
    double position = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: position = std::max(min_, shown - step); break;
        case Qt::Key_Right:
        case Qt::Key_Up: position = std::min(max_, shown + step); break;
        case Qt::Key_PageDown: position = std::max(min_, shown - kPageSteps * step); break;
        case Qt::Key_PageUp: position = std::min(max_, shown + kPageSteps * step); break;
        case Qt::Key_Home: position = min_; break;
        case Qt::Key_End: position = max_; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: openEditor(); return;
        default: event->ignore(); return;
    }
    // Each press is a step; the key's release ends the interaction (see keyReleaseEvent).
    steppingKey_ = event->key();
    emit changed(position);
}

void Slider::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats press and release; only the last release is the user letting go.
    if (event->key() != steppingKey_ || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    steppingKey_ = 0;
    emit released();
}

// The wheel scrolls the panel; it never edits a setting in passing.
void Slider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void Slider::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = cameFromKeyboard(*event);
    update();
    QAbstractSlider::focusInEvent(event);
}

void Slider::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    // Focus taken away with a stepping key still down: that step is over too.
    if (steppingKey_ != 0) {
        steppingKey_ = 0;
        emit released();
    }
    update();
    QAbstractSlider::focusOutEvent(event);
}

QSize Slider::sizeHint() const {
    return {220, minimumSizeHint().height()};
}

QSize Slider::minimumSizeHint() const {
    const double height = kTopGap + QFontMetrics(labelFont()).height() + kTrackBand;
    return {80, int(std::ceil(height))};
}

}  // namespace corvane
