#pragma once

#include "ui/controls/checkable_button.h"

#include <QPixmap>
#include <QString>

namespace corvane::stage {

/// A tab button of the stage: a pill with a symbol and a text, drawn in a
/// selected or an unselected look. A page tab to screen readers, selected
/// while its view shows; a click anywhere on it emits `clicked` and leaves
/// the selection to the owner.
class StageTab : public CheckableButton {
    Q_OBJECT

public:
    /// `iconResource` is an SVG drawn in the symbol colour.
    StageTab(const QString& labelText, const QString& iconResource, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    const QString& labelText() const { return labelText_; }

    /// The natural size: 12 pixels either side, 6 above and below.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& icon(bool selected);

    QString labelText_;
    QString iconResource_;
    QPixmap icons_[2];  // unselected, selected; drawn on first use
    double iconDpr_ = 0;
};

}  // namespace corvane::stage
