/*
 * Builds the program once, in the constructor, and keeps its uniform locations, so a draw only
 * uploads values, binds textures and issues one call. If the build fails, valid_ stays false and
 * draw returns before any GL work. Construction and drawing both need the view's context current.
 */
#include "ui/stage/lit/lit_painter.h"

#include "ui/stage/lit/lit_shader.h"

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>

namespace corvane::stage {

namespace {

Q_LOGGING_CATEGORY(lcLit, "corvane.stage.lit")

// Sampler names in unit order. Units are set by name: macOS's 4.1 core
// profile has no layout(binding).
constexpr const char* kSamplers[3] = {"colourImage", "reliefImage", "occlusionImage"};

}  // namespace

LitPainter::LitPainter(const QByteArray& fragmentSource) : source_(fragmentSource) {
    // The && chain stops at the first failure, so the log logged below tells of that step.
    valid_ = program_.addShaderFromSourceCode(QOpenGLShader::Vertex, litVertexShaderSource()) &&
             program_.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) && program_.link();
    if (!valid_) {
        qCWarning(lcLit).noquote() << "The lit preview's shader did not build:" << program_.log();
        return;
    }
    slotsLocation_ = program_.uniformLocation("u");
    tilingLocation_ = program_.uniformLocation("tiling");
    directXGreenLocation_ = program_.uniformLocation("directXGreen");
    program_.bind();
    // Sampler units are stored in the program, so setting them once lasts for every draw; the
    // program must be bound meanwhile.
    for (int unit = 0; unit < 3; ++unit) program_.setUniformValue(program_.uniformLocation(kSamplers[unit]), unit);
    program_.release();
}

void LitPainter::draw(const std::array<float, 10>& values, const ShaderExtras& extras,
                      const std::array<QOpenGLTexture*, 3>& textures, QOpenGLVertexArrayObject& canvas) {
    if (!valid_) return;
    program_.bind();
    // Tuple size 1 uploads ten separate floats, so "u" is a float array.
    program_.setUniformValueArray(slotsLocation_, values.data(), static_cast<int>(values.size()), 1);
    if (tilingLocation_ >= 0) program_.setUniformValue(tilingLocation_, static_cast<GLfloat>(extras.copies));
    if (directXGreenLocation_ >= 0) program_.setUniformValue(directXGreenLocation_, extras.directXGreen ? 1.0f : 0.0f);
    // No pointer may be null here; the array order must match kSamplers.
    for (int unit = 0; unit < 3; ++unit) textures[static_cast<std::size_t>(unit)]->bind(static_cast<uint>(unit));
    canvas.bind();
    // Four strip vertices make two triangles sharing the edge between vertices 1 and 2.
    QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    canvas.release();
    program_.release();
}

}  // namespace corvane::stage
