#pragma once

#include "ui/stage/lit/lit_textures.h"
#include "ui/stage/view3d/orbit.h"
#include "ui/stage/view3d/view3d_inputs.h"

#include <QElapsedTimer>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>

#include <memory>
#include <optional>

class QOpenGLShaderProgram;

namespace corvane::stage {

/// The two stages of the 3D shader, as source text.
struct View3DShaders {
    QByteArray vertex;
    QByteArray fragment;
};

/// The shaders built into the program (assets/shaders/view3d.*).
View3DShaders builtInView3DShaders();

/// The material on a shape, drawn with OpenGL: a drag turns the camera,
/// Shift with a drag moves the light, the wheel zooms and a double-click
/// puts the camera back. Textures go up once per image object and in bands
/// over several frames; until a map is in, its neutral stand-in shows.
class View3D : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit View3D(View3DShaders shaders, QWidget* parent = nullptr);
    ~View3D() override;

    /// Hands the view the inputs of a rebuild; repaints only if the drawing would differ.
    void present(const View3DInputs& inputs);
    const View3DInputs& inputs() const { return inputs_; }

    OrbitCamera& camera() { return camera_; }
    LightRig& light() { return light_; }
    /// Turns the camera as a drag does: a displaced shape is drawn from a
    /// lighter mesh until the movement stops.
    void orbitBy(QPointF dragged);

    /// Why the view cannot draw (its shader did not build); empty while it can.
    const QString& failure() const { return failure_; }

    // What tests and the benchmark read back.
    int drawCount() const { return drawCount_; }
    /// Whether the last drawing had every map in, no stand-in for a map the inputs hold.
    bool lastDrawingComplete() const { return lastComplete_; }
    const LitTextures& textures() const { return textures_; }
    /// The image whose texture the last drawing bound for `map` (a stand-in, the map, or the one before it).
    const QImage& boundImage(MaterialMap map) const { return lastBound_[static_cast<std::size_t>(map)]; }
    /// Triangles in the mesh last drawn.
    int triangleCount() const { return triangles_; }
    /// How finely shapes are cut for displacement (kFineCuts); the benchmark
    /// measures the curve of speed against it.
    void setFineCuts(const Cuts& cuts);

signals:
    /// The shader did not build: `reason` says so in one line.
    void failed(const QString& reason);
    /// The user asked for "Save 3D view as PNG…".
    void saveRequested();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// The stand-ins, the images a drawing samples (materialImages), and the
    /// images the last drawing bound.
    std::array<QImage, 3 * kMaterialMapCount> texturesWanted() const;
    bool buildProgram();
    /// A mesh on the GPU, made and uploaded only when not held yet.
    struct GpuMesh;
    GpuMesh& meshFor(Shape shape, const Cuts& cuts);
    /// Marks the view as moving until kRestAfter passes without another step.
    void moved();
    void contextGoing();

    View3DShaders shaders_;
    View3DInputs inputs_;
    OrbitCamera camera_;
    LightRig light_;
    std::optional<QPointF> dragFrom_;
    bool draggingLight_ = false;

    std::unique_ptr<QOpenGLShaderProgram> program_;
    QString failure_;
    LitTextures textures_{LitTextures::Sampling::smooth};
    std::array<QImage, kMaterialMapCount> lastBound_;
    // The meshes last drawn, newest first: the moving and the resting one of a shape.
    std::vector<std::unique_ptr<GpuMesh>> meshes_;
    Cuts fineCuts_ = kFineCuts;
    bool moving_ = false;
    QTimer* restTimer_ = nullptr;
    int triangles_ = 0;
    int drawCount_ = 0;
    bool lastComplete_ = false;
};

}  // namespace corvane::stage
