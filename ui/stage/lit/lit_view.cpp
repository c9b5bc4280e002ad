#include "ui/stage/lit/lit_view.h"

#include "ui/stage/lit/lit_painter.h"
#include "ui/stage/stage_chrome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace corvane::stage {

namespace {

// The canvas rectangle in clip space, as a triangle strip; the vertex
// shader turns the corners into texture coordinates from the top-left.
constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};

}  // namespace

LitView::LitView(QWidget* parent) : QOpenGLWidget(parent), gesture_(QApplication::startDragDistance()) {
    setCursor(Qt::CrossCursor);
    // Texels prepared in the background: draw again, which uploads them.
    connect(&textures_, &LitTextures::prepared, this, qOverload<>(&QWidget::update));
}

LitView::~LitView() {
    // The base class destroys the context after this object's members are
    // gone: its last signal must not reach them.
    if (context()) disconnect(context(), nullptr, this, nullptr);
    contextGoing();
}

void LitView::present(const LitInputs& inputs) {
    const bool same = sameDrawing(inputs_, inputs);
    inputs_ = inputs;
    // The textures are prepared where the images change, not when drawing.
    if (!inputs_.colourImage.isNull()) textures_.want(samplerImages(inputs_));
    if (!same) update();
}

GLuint LitView::programId() const { return painter_ ? painter_->programId() : 0; }

void LitView::initializeGL() {
    // The context follows the widget's window: when it goes, so does everything made in it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &LitView::contextGoing, Qt::UniqueConnection);

    canvas_.create();
    canvas_.bind();
    corners_.create();
    corners_.bind();
    corners_.allocate(kCorners, sizeof(kCorners));
    QOpenGLFunctions* gl = context()->functions();
    GLint largest = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    textures_.limitSide(largest);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    canvas_.release();
    corners_.release();
}

void LitView::resizeGL(int, int) {
    // A new layout gets a new program instance.
    makePainter();
}

void LitView::makePainter() {
    painter_.reset();
    if (!inputs_.program) return;
    painter_ = std::make_unique<LitPainter>(*inputs_.program);
    ++programCount_;
}

void LitView::paintGL() {
    ++drawCount_;
    QOpenGLFunctions* gl = context()->functions();
    const QColor background = theme::colour(stageBackground);
    gl->glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (inputs_.colourImage.isNull() || !inputs_.program) return;
    if (!painter_ || painter_->fragmentSource() != *inputs_.program) makePainter();
    if (!painter_->isValid()) return;
    const auto images = samplerImages(inputs_);
    textures_.want(images);  // after a lost context, the textures are made again
    if (!textures_.uploadSome(LitTextures::kBytesPerFrame)) {
        // Large images go up in bands over a few frames, the next one asked
        // for at once; texels still being prepared ask for it themselves. The
        // stage stays plain until all are in.
        if (textures_.canUploadMore()) QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        return;
    }
    painter_->draw(shaderSlots(inputs_, QSizeF(size())), shaderExtras(inputs_), textures_.texturesFor(images), canvas_);
}

void LitView::contextGoing() {
    makeCurrent();
    releaseGl();
    doneCurrent();
}

void LitView::releaseGl() {
    painter_.reset();
    textures_.clear();
    corners_.destroy();
    canvas_.destroy();
}

void LitView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) gesture_.press(event->position());
}

void LitView::mouseMoveEvent(QMouseEvent* event) {
    if (const auto light = gesture_.move(event->position(), inputs_.lightPos)) emit lightMoved(*light);
}

void LitView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto light = gesture_.release()) emit lightMoved(*light);
}

}  // namespace corvane::stage
