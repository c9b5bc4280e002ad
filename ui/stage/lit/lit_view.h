#pragma once

#include "ui/stage/lit/light_gesture.h"
#include "ui/stage/lit/lit_inputs.h"
#include "ui/stage/lit/lit_textures.h"

#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>

#include <memory>

namespace corvane::stage {

class LitPainter;

/// The shaded view of the lit preview: the material drawn by the lit shader
/// over the whole canvas, with the light moved by clicks and drags. It draws
/// again only when the redraw test or a new size asks for it.
class LitView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit LitView(QWidget* parent = nullptr);
    ~LitView() override;

    /// Hands the view the inputs of a rebuild; repaints only if the drawing would differ.
    void present(const LitInputs& inputs);
    const LitInputs& inputs() const { return inputs_; }

    // What tests read back from the last drawing.
    int drawCount() const { return drawCount_; }
    /// The program instance of the current layout, 0 before the first.
    GLuint programId() const;
    /// How many program instances were made (one per layout).
    int programCount() const { return programCount_; }
    const LitTextures& textures() const { return textures_; }

signals:
    /// The pointer asks for the light at `position` (canvas pixels).
    void lightMoved(QPointF position);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void makePainter();
    void contextGoing();
    void releaseGl();

    LitInputs inputs_;
    LightGesture gesture_;
    std::unique_ptr<LitPainter> painter_;
    LitTextures textures_;
    QOpenGLVertexArrayObject canvas_;
    QOpenGLBuffer corners_{QOpenGLBuffer::VertexBuffer};
    int drawCount_ = 0;
    int programCount_ = 0;
};

}  // namespace corvane::stage
