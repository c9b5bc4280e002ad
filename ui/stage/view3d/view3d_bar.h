#pragma once

#include "ui/stage/view3d/view3d_inputs.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSlider;

namespace corvane::stage {

/// The 3D view's own controls, over the top of the view: the shape, the
/// texture's repeat, displacement by the height map with its strength, the
/// cavity map on the diffuse light, and the metalness.
class View3DBar : public QWidget {
    Q_OBJECT

public:
    explicit View3DBar(QWidget* parent = nullptr);

    /// Shows `look` without announcing it.
    void present(const View3DLook& look);
    View3DLook look() const { return look_; }

    QComboBox* shapeChooser() const { return shape_; }
    QComboBox* repeatChooser() const { return repeat_; }
    QCheckBox* displaceSwitch() const { return displace_; }
    QSlider* strengthSlider() const { return strength_; }
    QCheckBox* cavitySwitch() const { return cavity_; }
    QSlider* metalnessSlider() const { return metalness_; }

signals:
    void lookChanged(const View3DLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    View3DLook look_;
    QComboBox* shape_;
    QComboBox* repeat_;
    QCheckBox* displace_;
    QSlider* strength_;
    QCheckBox* cavity_;
    QSlider* metalness_;
};

}  // namespace corvane::stage
