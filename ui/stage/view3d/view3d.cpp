#include "ui/stage/view3d/view3d.h"

#include "ui/stage/stage_chrome.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvane::stage {

namespace {

Q_LOGGING_CATEGORY(lcView3D, "corvane.stage.view3d")

// Sampler names in unit order (MaterialMap); units are set by name, as
// macOS's 4.1 core profile has no layout(binding).
constexpr const char* kSamplers[kMaterialMapCount] = {"baseColourMap", "normalMap", "roughnessMap", "occlusionMap", "cavityMap", "heightMap"};

// Texture bytes sent per frame: less than the lit preview sends, as this
// view's frame also draws the mesh.
constexpr qint64 kUploadBytesPerFrame = 3 * 1024 * 1024;

// How long after the last step of a drag or the wheel the view counts as at
// rest and draws a displaced shape finely cut.
constexpr std::chrono::milliseconds kRestAfter{200};

// Shape units the height map's full range lifts a surface at displacement 1.
constexpr float kLargestLift = 0.2f;

QByteArray resource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameImages(const View3DInputs& a, const View3DInputs& b) {
    return a.colour.cacheKey() == b.colour.cacheKey() && a.normal.cacheKey() == b.normal.cacheKey() &&
           a.roughness.cacheKey() == b.roughness.cacheKey() && a.occlusion.cacheKey() == b.occlusion.cacheKey() &&
           a.cavity.cacheKey() == b.cavity.cacheKey() && a.height.cacheKey() == b.height.cacheKey();
}

}  // namespace

View3DShaders builtInView3DShaders() {
    return {resource(QStringLiteral(":/shaders/view3d.vert")), resource(QStringLiteral(":/shaders/view3d.frag"))};
}

View3D::View3D(View3DShaders shaders, QWidget* parent) : QOpenGLWidget(parent), shaders_(std::move(shaders)) {
    setCursor(Qt::OpenHandCursor);
    // Texels prepared in the background: draw again, which uploads them.
    connect(&textures_, &LitTextures::prepared, this, qOverload<>(&QWidget::update));
    restTimer_ = new QTimer(this);
    restTimer_->setSingleShot(true);
    restTimer_->setInterval(kRestAfter);
    connect(restTimer_, &QTimer::timeout, this, [this] {
        moving_ = false;
        update();
    });
}

View3D::~View3D() {
    // The base class destroys the context after this object's members are gone.
    if (context()) disconnect(context(), nullptr, this, nullptr);
    contextGoing();
}

void View3D::present(const View3DInputs& inputs) {
    const bool sameMaps = sameImages(inputs_, inputs);
    const bool same = sameMaps && inputs_.directXGreen == inputs.directXGreen && inputs_.look == inputs.look;
    // Until a drawing binds the new maps, the last one does not show them.
    if (!sameMaps) lastComplete_ = false;
    inputs_ = inputs;
    // The texels are prepared when the images change, not when drawing.
    textures_.want(texturesWanted());
    if (!same) update();
}

std::array<QImage, 3 * kMaterialMapCount> View3D::texturesWanted() const {
    // The stand-ins first, so they are in after the first frame whatever else
    // is pending; then the maps to draw; then the ones drawn last, which stand
    // in for their successors until those are in (a live preview's steps do
    // not flash the stand-in).
    const std::array<QImage, kMaterialMapCount> images = materialImages(inputs_);
    std::array<QImage, 3 * kMaterialMapCount> wanted;
    for (std::size_t unit = 0; unit < kMaterialMapCount; ++unit) {
        wanted[unit] = standIn(static_cast<MaterialMap>(unit));
        wanted[kMaterialMapCount + unit] = images[unit];
        wanted[2 * kMaterialMapCount + unit] = lastBound_[unit].isNull() ? wanted[unit] : lastBound_[unit];
    }
    return wanted;
}

void View3D::initializeGL() {
    // The context follows the widget's window: when it goes, so does everything made in it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View3D::contextGoing, Qt::UniqueConnection);
    GLint largest = 0;
    context()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    textures_.limitSide(largest);
    if (!buildProgram()) emit failed(failure_);
}

bool View3D::buildProgram() {
    program_ = std::make_unique<QOpenGLShaderProgram>();
    // Cacheable: the program built at the window's start comes back from Qt's program cache.
    if (!program_->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, shaders_.vertex) ||
        !program_->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, shaders_.fragment) || !program_->link()) {
        qCWarning(lcView3D).noquote() << "The 3D view's shader did not build:" << program_->log();
        program_.reset();
        failure_ = QStringLiteral("3D view unavailable: its shader did not build on this system.");
        return false;
    }
    program_->bind();
    for (int unit = 0; unit < kMaterialMapCount; ++unit) program_->setUniformValue(program_->uniformLocation(kSamplers[unit]), unit);
    program_->release();
    return true;
}

struct View3D::GpuMesh {
    Shape shape;
    Cuts cuts;
    QOpenGLVertexArrayObject vertexArray;
    QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
    int indexCount = 0;

    ~GpuMesh() {
        vertices.destroy();
        indices.destroy();
        vertexArray.destroy();
    }
};

View3D::GpuMesh& View3D::meshFor(Shape shape, const Cuts& cuts) {
    const auto held = std::find_if(meshes_.begin(), meshes_.end(), [&](const auto& mesh) { return mesh->shape == shape && mesh->cuts == cuts; });
    if (held != meshes_.end()) {
        std::rotate(meshes_.begin(), held, held + 1);
        return *meshes_.front();
    }
    const Mesh mesh = makeMesh(shape, cuts);
    auto gpu = std::make_unique<GpuMesh>();
    gpu->shape = shape;
    gpu->cuts = cuts;
    gpu->vertexArray.create();
    gpu->vertexArray.bind();
    gpu->vertices.create();
    gpu->vertices.bind();
    gpu->vertices.allocate(mesh.vertices.data(), static_cast<int>(mesh.vertices.size() * sizeof(MeshVertex)));
    gpu->indices.create();
    gpu->indices.bind();
    gpu->indices.allocate(mesh.indices.data(), static_cast<int>(mesh.indices.size() * sizeof(std::uint32_t)));
    QOpenGLFunctions* gl = context()->functions();
    const auto attribute = [gl](GLuint location, int size, std::size_t offset) {
        gl->glEnableVertexAttribArray(location);
        gl->glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(MeshVertex, position));
    attribute(1, 3, offsetof(MeshVertex, normal));
    attribute(2, 4, offsetof(MeshVertex, tangent));
    attribute(3, 2, offsetof(MeshVertex, uv));
    attribute(4, 1, offsetof(MeshVertex, lift));
    gpu->vertexArray.release();
    gpu->vertices.release();
    gpu->indexCount = static_cast<int>(mesh.indices.size());
    meshes_.insert(meshes_.begin(), std::move(gpu));
    // The moving and the resting mesh of the shape on show are all a drawing needs.
    constexpr std::size_t kHeld = 2;
    if (meshes_.size() > kHeld) meshes_.resize(kHeld);
    return *meshes_.front();
}

void View3D::setFineCuts(const Cuts& cuts) {
    fineCuts_ = cuts;
    update();
}

void View3D::orbitBy(QPointF dragged) {
    camera_.turnBy(dragged);
    moved();
}

void View3D::moved() {
    moving_ = true;
    restTimer_->start();
    update();
}

void View3D::paintGL() {
    ++drawCount_;
    QOpenGLFunctions* gl = context()->functions();
    const QColor background = theme::colour(stageBackground);
    gl->glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lastComplete_ = false;
    if (!program_) return;

    const std::array<QImage, 3 * kMaterialMapCount> wantedImages = texturesWanted();
    const QImage* images = wantedImages.data() + kMaterialMapCount;
    textures_.want(wantedImages);  // after a lost context, the textures are made again
    if (!textures_.uploadSome(kUploadBytesPerFrame) && textures_.canUploadMore()) {
        // Large maps go up in bands over a few frames, the next one asked for at once.
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
    const auto bound = textures_.texturesFor(wantedImages);
    bool complete = true;
    for (std::size_t unit = 0; unit < kMaterialMapCount; ++unit) {
        // The map, else the one drawn last, else the stand-in.
        std::size_t chosen = kMaterialMapCount + unit;
        if (!bound[chosen]) {
            complete = false;
            chosen = bound[2 * kMaterialMapCount + unit] ? 2 * kMaterialMapCount + unit : unit;
        }
        if (!bound[chosen]) return;  // not even the stand-ins yet
        bound[chosen]->bind(static_cast<uint>(unit));
        lastBound_[unit] = wantedImages[chosen];
    }

    const View3DLook& look = inputs_.look;
    const QImage& heightMap = images[static_cast<int>(MaterialMap::height)];
    // About one texel of the height map per vertex: finer texels would only alias.
    const Cuts& cuts = !look.displace ? kCoarseCuts : moving_ ? kMovingCuts : fineCuts_;
    // The sphere's u runs over two copies per turn, so a copy spans half its cuts.
    const double texelsPerVertex = std::min(heightMap.width(), LitTextures::kLargestTexture) * look.repeat * 2.0 / cuts.around;
    const QMatrix4x4 viewProjection = OrbitCamera::projection(static_cast<double>(width()) / std::max(height(), 1)) * camera_.view();

    GpuMesh& mesh = meshFor(look.shape, cuts);
    gl->glEnable(GL_DEPTH_TEST);
    // The plane is seen from both sides; closed shapes never show their inside.
    if (look.shape == Shape::plane) gl->glDisable(GL_CULL_FACE);
    else gl->glEnable(GL_CULL_FACE);
    program_->bind();
    program_->setUniformValue("viewProjection", viewProjection);
    program_->setUniformValue("uvScale", QVector2D(static_cast<float>(look.repeat), static_cast<float>(look.repeat)));
    program_->setUniformValue("heightLevel", static_cast<GLfloat>(std::max(0.0, std::log2(std::max(texelsPerVertex, 1.0)))));
    program_->setUniformValue("displacement", look.displace ? static_cast<GLfloat>(look.displacement) * kLargestLift : 0.0f);
    program_->setUniformValue("eye", camera_.eye());
    program_->setUniformValue("towardsLight", light_.towardsLight());
    program_->setUniformValue("metalness", static_cast<GLfloat>(look.metalness));
    program_->setUniformValue("greenSign", inputs_.directXGreen ? -1.0f : 1.0f);
    program_->setUniformValue("useCavity", look.cavity ? 1.0f : 0.0f);
    mesh.vertexArray.bind();
    gl->glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    mesh.vertexArray.release();
    triangles_ = mesh.indexCount / 3;
    program_->release();
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    lastComplete_ = complete;
}

void View3D::contextGoing() {
    makeCurrent();
    program_.reset();
    textures_.clear();
    lastBound_ = {};
    meshes_.clear();
    doneCurrent();
}

void View3D::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QOpenGLWidget::mousePressEvent(event);
    dragFrom_ = event->position();
    draggingLight_ = event->modifiers().testFlag(Qt::ShiftModifier);
    setCursor(draggingLight_ ? Qt::CrossCursor : Qt::ClosedHandCursor);
}

void View3D::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return QOpenGLWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - *dragFrom_;
    dragFrom_ = event->position();
    if (draggingLight_) light_.turnBy(moved);
    else camera_.turnBy(moved);
    this->moved();
}

void View3D::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragFrom_) return QOpenGLWidget::mouseReleaseEvent(event);
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
}

void View3D::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    camera_.reset();
    update();
}

void View3D::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() == 0) return event->ignore();
    camera_.zoomBy(event->angleDelta().y() / 120.0);
    moved();
    event->accept();
}

void View3D::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Save 3D view as PNG…"), this, &View3D::saveRequested);
    menu.exec(event->globalPos());
}

}  // namespace corvane::stage
