#pragma once

#include <QWidget>

namespace corvane::stage {

/// Drawn over an OpenGL view on the stage, which a painter's clip cannot
/// reach: the stage's outline and the page colour outside its rounded
/// corners, so the view looks clipped like every other stage content.
class StageCorners : public QWidget {
    Q_OBJECT

public:
    explicit StageCorners(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace corvane::stage
