#include "ui/stage/view3d/shader_warm_up.h"

#include "ui/stage/gl_support.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace corvane::stage {

namespace {

std::atomic<bool> warmedUp{false};

// One draw of one triangle in the view's state (depth test, culling, a
// colour and depth target) after the link: the software driver compiles a
// program's code for the state at its first draw, and keeps it in its cache.
void drawOnce(QOpenGLShaderProgram& program) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    QOpenGLFramebufferObject target(16, 16, QOpenGLFramebufferObject::Depth);
    target.bind();
    QOpenGLVertexArrayObject vertexArray;
    vertexArray.create();
    vertexArray.bind();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_CULL_FACE);
    program.bind();
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    program.release();
    vertexArray.release();
    gl->glFinish();
    target.release();
}

// A texture of each kind the views upload (colour and grey, mipmapped),
// filled as they fill theirs: in bands of rows with a row length set. The
// driver builds its upload path at the first such fill.
void uploadOnce() {
    for (const bool grey : {false, true}) {
        const int side = 64;
        const int bytesPerTexel = grey ? 1 : 4;
        std::vector<unsigned char> texels(static_cast<std::size_t>(side) * side * bytesPerTexel, 128);
        QOpenGLTexture texture(QOpenGLTexture::Target2D);
        texture.setFormat(grey ? QOpenGLTexture::R8_UNorm : QOpenGLTexture::RGBA8_UNorm);
        texture.setSize(side, side);
        texture.setMipLevels(7);
        texture.allocateStorage(grey ? QOpenGLTexture::Red : QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
        QOpenGLPixelTransferOptions options;
        options.setAlignment(4);
        options.setRowLength(side);
        texture.setData(0, 0, 0, side, side / 2, 1, 0, 0, grey ? QOpenGLTexture::Red : QOpenGLTexture::RGBA, QOpenGLTexture::UInt8,
                        texels.data(), &options);
    }
    QOpenGLContext::currentContext()->functions()->glFinish();
}

}  // namespace

void warmUpView3DShaders(const View3DShaders& shaders) {
    static bool started = false;
    if (started) return;
    started = true;
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !openGlViewsAvailable()) return;
    // A surface is made on the interface thread; the context and its work live on the builder's.
    auto surface = std::make_shared<QOffscreenSurface>();
    surface->setFormat(shared->format());
    surface->create();
    QThread* builder = QThread::create([surface, shaders, shared] {
        QOpenGLContext context;
        context.setShareContext(shared);
        context.setFormat(shared->format());
        if (context.create() && context.makeCurrent(surface.get())) {
            QOpenGLShaderProgram program;
            if (program.addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, shaders.vertex) &&
                program.addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, shaders.fragment) && program.link()) {
                drawOnce(program);
            }
            uploadOnce();
            context.doneCurrent();
        }
        warmedUp = true;
    });
    // The surface goes on the interface thread once the builder is done with
    // it; a window closed at once waits for the builder before it quits.
    QObject::connect(builder, &QThread::finished, QCoreApplication::instance(), [surface] {}, Qt::QueuedConnection);
    QObject::connect(builder, &QThread::finished, builder, &QObject::deleteLater);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, builder, [builder] { builder->wait(); });
    builder->start(QThread::LowPriority);
}

bool view3DShadersWarmedUp() { return warmedUp; }

}  // namespace corvane::stage
