/*
 * Supplies the lit preview's vertex shader and test-builds a fragment shader against it. Context,
 * surface and program are local to the load, so only the source text outlives it: whoever draws
 * with a LitProgram compiles that text again in its own context.
 */
#include "ui/stage/lit/lit_shader.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

namespace corvane::stage {

namespace {

Q_LOGGING_CATEGORY(lcShader, "corvane.shader")

}  // namespace

// The clip-space corner (-1, 1), top left, gets uv (0, 0), and (1, -1) gets (1, 1).
QByteArray litVertexShaderSource() {
    // #version 330 core compiles on Mesa and on macOS's 4.1 core profile alike.
    return QByteArrayLiteral(
        "#version 330 core\n"
        "layout(location = 0) in vec2 corner;\n"
        "out vec2 uv;\n"
        "void main() {\n"
        "    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);\n"
        "    gl_Position = vec4(corner, 0.0, 1.0);\n"
        "}\n");
}

std::optional<LitProgram> OffscreenShaderLoader::load(const AssetStore& assets, const QString& path) {
    const QByteArray source = assets.read(path);
    if (QGuiApplication::platformName() == QLatin1String("minimal")) return std::nullopt;
    QOpenGLContext context;
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    // Kept outside the block below: the program must be destroyed while its context is still
    // current, but its log is needed afterwards.
    QString failure;
    {
        QOpenGLShaderProgram program;
        if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, litVertexShaderSource()) ||
            !program.addShaderFromSourceCode(QOpenGLShader::Fragment, source) || !program.link()) {
            failure = program.log().trimmed();
            // An empty text means success further down, so a failure without a log needs some
            // words.
            if (failure.isEmpty()) failure = QStringLiteral("no compile log");
        }
    }
    context.doneCurrent();
    if (!failure.isEmpty()) {
        qCWarning(lcShader).noquote() << "The lit preview shader" << path << "does not build:" << failure;
        return std::nullopt;
    }
    return LitProgram{source};
}

}  // namespace corvane::stage
