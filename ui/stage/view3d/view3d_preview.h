#pragma once

#include "ui/stage/view3d/view3d.h"
#include "ui/stage/view3d/view3d_inputs.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace corvane::stage {

class View3DBar;

/// The 3D view on the stage: the GL view with its bar over it, or, where
/// OpenGL cannot start or the shader does not build, a line saying why.
class View3DPreview : public QWidget {
    Q_OBJECT

public:
    explicit View3DPreview(View3DShaders shaders = builtInView3DShaders(), QWidget* parent = nullptr);

    void present(const View3DInputs& inputs);

    /// The line shown in place of the picture; empty while the picture shows.
    const QString& reason() const { return reason_; }
    /// The GL view; null where the platform cannot host OpenGL.
    View3D* view() const { return view_; }
    View3DBar* bar() const { return bar_; }

signals:
    void lookChanged(const View3DLook& look);
    /// "Save 3D view as PNG…" with the view's picture at its size.
    void saveRequested(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showReason(const QString& reason);

    View3D* view_ = nullptr;
    View3DBar* bar_ = nullptr;
    QString reason_;
};

}  // namespace corvane::stage
