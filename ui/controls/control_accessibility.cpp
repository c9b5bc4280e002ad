#include "ui/controls/control_accessibility.h"

#include "ui/controls/checkable_button.h"
#include "ui/controls/slider.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace corvane {

namespace {

class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(CheckableButton* button)
        : QAccessibleWidget(button, static_cast<QAccessible::Role>(button->accessibleRole())) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        // Tiles and tabs are one choice of several: the checked one is the selected one.
        if (role() != QAccessible::CheckBox) {
            state.selectable = true;
            state.selected = button()->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << (role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // Every route to a click is the same click, so the owner hears of it one way.
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(Slider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && slider()->accessibleName().isEmpty()) return slider()->labelText();
        if (t == QAccessible::Value) return slider()->valueText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->currentValue(); }
    QVariant maximumValue() const override { return slider()->maximumValue(); }
    QVariant minimumValue() const override { return slider()->minimumValue(); }
    QVariant minimumStepSize() const override { return slider()->keyStep(); }
    // A value set by an assistive tool is one whole interaction: a change, then the release.
    void setCurrentValue(const QVariant& value) override { slider()->setFromOutside(value.toDouble()); }

private:
    Slider* slider() const { return static_cast<Slider*>(widget()); }
};

QAccessibleInterface* controlFactory(const QString&, QObject* object) {
    // Asked first with the most derived class name, so the casts answer for
    // every subclass before Qt's own button and slider interfaces would.
    if (auto* slider = qobject_cast<Slider*>(object)) return new SliderAccessible(slider);
    if (auto* button = qobject_cast<CheckableButton*>(object)) return new ButtonAccessible(button);
    return nullptr;
}

}  // namespace

void installControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace corvane
