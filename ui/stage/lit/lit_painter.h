#pragma once

#include "ui/stage/lit/lit_inputs.h"

#include <QByteArray>
#include <QOpenGLShaderProgram>

#include <array>

class QOpenGLTexture;
class QOpenGLVertexArrayObject;

namespace corvane::stage {

/// The draw of the lit preview: one program instance, made fresh for each
/// layout of the view, that fills the canvas rectangle with the shader.
/// Needs the view's GL context to be current while it lives.
class LitPainter {
public:
    /// Builds an instance from the preview's vertex shader and `fragmentSource`.
    explicit LitPainter(const QByteArray& fragmentSource);

    /// False when the program did not compile or link in this context.
    bool isValid() const { return valid_; }
    GLuint programId() const { return program_.programId(); }
    const QByteArray& fragmentSource() const { return source_; }

    /// Sets the ten float slots and the extras, binds the three textures to
    /// units 0, 1 and 2 (colour, relief, occlusion) and draws the rectangle
    /// held by `canvas`.
    void draw(const std::array<float, 10>& values, const ShaderExtras& extras, const std::array<QOpenGLTexture*, 3>& textures,
              QOpenGLVertexArrayObject& canvas);

private:
    QByteArray source_;
    QOpenGLShaderProgram program_;
    bool valid_ = false;
    int slotsLocation_ = -1;
    // -1 for a shader without them
    int tilingLocation_ = -1;
    int directXGreenLocation_ = -1;
};

}  // namespace corvane::stage
