/*
 * Turns six controls into one View3DLook and back. present() writes a look into the controls
 * silently, while any other change to a control runs changed(), which reads all of them afresh,
 * compares the result with look_ and emits lookChanged only when it differs. Combo box positions
 * stand for entries of kAllShapes and kRepeats, and slider positions for hundredths, so both
 * directions must keep to the same tables and scale.
 */
#include "ui/stage/view3d/view3d_bar.h"

#include "codec/qt_text.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace corvane::stage {

namespace {

constexpr int kRepeats[] = {1, 2, 4};
constexpr int kSliderSteps = 100;

QSlider* unitSlider(QWidget* parent, const QString& name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, kSliderSteps);
    slider->setFixedWidth(72);
    slider->setAccessibleName(name);
    slider->setToolTip(name);
    return slider;
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(theme::font(11.5));
    theme::setTextColour(*shown, theme::secondaryText);
    return shown;
}

// Rounds rather than truncates, because 0.29 * 100 comes out just below 29 in floating point and
// would land on 28. A value that changed() read from a slider thus returns to the same position.
int sliderValue(double unit) { return static_cast<int>(std::lround(unit * kSliderSteps)); }

}  // namespace

View3DBar::View3DBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    setFont(theme::font(11.5));

    shape_ = new QComboBox(this);
    // Entries follow the order of kAllShapes, while present() selects by the enum's number, so the
    // two orders must agree.
    for (Shape shape : kAllShapes) shape_->addItem(toQString(shapeLabel(shape)));
    shape_->setAccessibleName(QStringLiteral("Shape"));
    shape_->setToolTip(QStringLiteral("Shape"));
    repeat_ = new QComboBox(this);
    for (int repeat : kRepeats) repeat_->addItem(QString::number(repeat) + QStringLiteral(" ×"));
    repeat_->setAccessibleName(QStringLiteral("Texture repeat"));
    repeat_->setToolTip(QStringLiteral("Texture repeat"));
    displace_ = new QCheckBox(QStringLiteral("Height"), this);
    displace_->setToolTip(QStringLiteral("Displace the surface by the height map"));
    strength_ = unitSlider(this, QStringLiteral("Displacement strength"));
    cavity_ = new QCheckBox(QStringLiteral("Cavity"), this);
    cavity_->setToolTip(QStringLiteral("Darken the diffuse light by the cavity map"));
    metalness_ = unitSlider(this, QStringLiteral("Metalness"));

    row->addWidget(shape_);
    row->addWidget(repeat_);
    row->addSpacing(4);
    row->addWidget(displace_);
    row->addWidget(strength_);
    row->addSpacing(4);
    row->addWidget(cavity_);
    row->addSpacing(4);
    row->addWidget(label(QStringLiteral("Metal"), this));
    row->addWidget(metalness_);

    // Comes before the connections and fills the controls from the default look, which also
    // disables the strength slider.
    present(look_);
    connect(shape_, &QComboBox::currentIndexChanged, this, &View3DBar::changed);
    connect(repeat_, &QComboBox::currentIndexChanged, this, &View3DBar::changed);
    connect(displace_, &QCheckBox::toggled, this, &View3DBar::changed);
    connect(strength_, &QSlider::valueChanged, this, &View3DBar::changed);
    connect(cavity_, &QCheckBox::toggled, this, &View3DBar::changed);
    connect(metalness_, &QSlider::valueChanged, this, &View3DBar::changed);
}

void View3DBar::present(const View3DLook& look) {
    look_ = look;
    // Held until the function returns. Without them a setter could run changed() while later
    // controls still show the old look, and that mixture would replace look_ and be emitted.
    const QSignalBlocker blockers[] = {QSignalBlocker(shape_), QSignalBlocker(repeat_), QSignalBlocker(displace_),
                                       QSignalBlocker(strength_), QSignalBlocker(cavity_), QSignalBlocker(metalness_)};
    shape_->setCurrentIndex(static_cast<int>(look.shape));
    // The position in kRepeats is the entry's index, so a repeat of 4 gives 2; the value must be
    // one from that table.
    repeat_->setCurrentIndex(static_cast<int>(std::find(std::begin(kRepeats), std::end(kRepeats), look.repeat) - std::begin(kRepeats)));
    displace_->setChecked(look.displace);
    strength_->setValue(sliderValue(look.displacement));
    strength_->setEnabled(look.displace);
    cavity_->setChecked(look.cavity);
    metalness_->setValue(sliderValue(look.metalness));
}

void View3DBar::changed() {
    View3DLook look;
    // A combo box with nothing selected reports -1, which would index before the table, so it
    // counts as the first entry.
    look.shape = kAllShapes[static_cast<std::size_t>(std::max(0, shape_->currentIndex()))];
    look.repeat = kRepeats[std::max(0, repeat_->currentIndex())];
    look.displace = displace_->isChecked();
    look.displacement = static_cast<double>(strength_->value()) / kSliderSteps;
    look.cavity = cavity_->isChecked();
    look.metalness = static_cast<double>(metalness_->value()) / kSliderSteps;
    strength_->setEnabled(look.displace);
    if (look == look_) return;
    // Stored before the signal goes out, so a slot that calls look() already gets the new value.
    look_ = look;
    emit lookChanged(look_);
}

void View3DBar::paintEvent(QPaintEvent*) {
    // A dark pill, so the controls read over any material.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(theme::colour(theme::hairline));
    QColor fill = theme::colour(theme::headerBackground);
    fill.setAlpha(225);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

}  // namespace corvane::stage
