// The 3D view on real GL (Xvfb and Mesa's llvmpipe), judged by its pixels:
// where the light falls, which way the normal map's green is read, what
// roughness does to the highlight, and what displacement does to the outline.

#include "tests/studio/studio_fixture.h"
#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/gl_support.h"
#include "ui/stage/view3d/mesh.h"
#include "ui/stage/view3d/shader_warm_up.h"
#include "ui/stage/view3d/view3d.h"
#include "ui/stage/view3d/view3d_bar.h"
#include "ui/stage/view3d/view3d_preview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace corvane::test {
namespace {

using stage::Shape;
using stage::View3DInputs;

// Every shape, cut both ways: indices stay in range, the frame at each vertex
// is unit and right-angled with the bitangent pointing to the image's top
// (decreasing v), and triangles wind counter-clockwise seen from outside, as
// back-face culling and the normal map's reading assume.
TEST(View3DMesh, FramesAndWindingOfEveryShape) {
    for (Shape shape : stage::kAllShapes) {
        for (const stage::Cuts& cut : {stage::kCoarseCuts, stage::kFineCuts}) {
            SCOPED_TRACE(std::string(stage::shapeLabel(shape)) + " cut " + std::to_string(cut.around));
            const stage::Mesh mesh = stage::makeMesh(shape, cut);
            ASSERT_FALSE(mesh.indices.empty());
            ASSERT_EQ(mesh.indices.size() % 3, 0u);
            const auto vec = [](const float* v) { return QVector3D(v[0], v[1], v[2]); };
            int wrongWinding = 0, wrongBitangent = 0, checked = 0;
            for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
                const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
                ASSERT_LT(std::max({a, b, c}), mesh.vertices.size());
                const stage::MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
                const QVector3D edge1 = vec(vb.position) - vec(va.position), edge2 = vec(vc.position) - vec(va.position);
                const QVector3D face = QVector3D::crossProduct(edge1, edge2);
                if (face.length() < 1e-9f) continue;  // a pole's or a disc centre's degenerate corner
                ++checked;
                if (QVector3D::dotProduct(face, vec(va.normal)) <= 0) ++wrongWinding;
                // Solve for the direction of decreasing v across the triangle.
                const float dv1 = vb.uv[1] - va.uv[1], dv2 = vc.uv[1] - va.uv[1];
                const float du1 = vb.uv[0] - va.uv[0], du2 = vc.uv[0] - va.uv[0];
                const float det = du1 * dv2 - du2 * dv1;
                if (std::abs(det) < 1e-12f) continue;
                const QVector3D towardsTop = -(edge2 * du1 - edge1 * du2) / det;
                const QVector3D n = vec(va.normal), t = vec(va.tangent);
                const QVector3D bitangent = va.tangent[3] * QVector3D::crossProduct(n, t);
                if (QVector3D::dotProduct(bitangent, towardsTop) <= 0) ++wrongBitangent;
            }
            EXPECT_GT(checked, 0);
            EXPECT_EQ(wrongWinding, 0);
            EXPECT_EQ(wrongBitangent, 0);
            for (const stage::MeshVertex& v : mesh.vertices) {
                const QVector3D n = vec(v.normal), t = vec(v.tangent);
                ASSERT_NEAR(n.length(), 1, 1e-4);
                ASSERT_NEAR(t.length(), 1, 1e-4);
                ASSERT_NEAR(QVector3D::dotProduct(n, t), 0, 1e-4);
            }
        }
    }
}

QImage filled(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGBA8888);
    image.fill(QColor::fromRgb(colour));  // a QColor: fill(uint) would store the value's bytes as they are
    return image;
}

double luma(QRgb pixel) { return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel); }

/// Mean brightness over a rectangle of the picture.
double meanLuma(const QImage& picture, const QRect& box) {
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) sum += luma(picture.pixel(x, y));
    return sum / (box.width() * box.height());
}

/// A View3DPreview alone in a window, drawn from inputs the test makes.
class View3DRender : public StudioTest {
protected:
    void SetUp() override {
        if (!stage::openGlViewsAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    }

    stage::View3DPreview& preview(stage::View3DShaders shaders = stage::builtInView3DShaders()) {
        if (!preview_) {
            preview_ = std::make_unique<stage::View3DPreview>(std::move(shaders));
            preview_->resize(320, 320);
            preview_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(preview_.get()));
            preview_->view()->camera().lookFrom(0, 0);  // straight at the front
        }
        return *preview_;
    }

    /// The picture once every map the inputs hold is in.
    QImage render(const View3DInputs& inputs) {
        stage::View3D* view = preview().view();
        preview().present(inputs);
        view->update();
        const int drawn = view->drawCount();
        EXPECT_TRUE(spinUntil([&] { return view->drawCount() > drawn && view->lastDrawingComplete(); })) << "never drew every map";
        return view->grabFramebuffer();
    }

    /// Pixels that are not the stage's background: the shape's outline.
    static int coverage(const QImage& picture) {
        const QRgb background = picture.pixel(0, 0);
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) covered += picture.pixel(x, y) != background;
        return covered;
    }

    std::unique_ptr<stage::View3DPreview> preview_;
};

// The view's shaders are built on a thread of their own as soon as a 3D view
// exists, before it is first shown, and the view still builds and draws.
TEST_F(View3DRender, TheShadersAreBuiltBeforeTheViewIsFirstShown) {
    stage::View3DPreview hidden;
    EXPECT_TRUE(spinUntil([] { return stage::view3DShadersWarmedUp(); }, 20000));
    EXPECT_FALSE(hidden.view()->isVisible());
    const QImage drawn = render(View3DInputs{});
    EXPECT_GT(coverage(drawn), 1000);
}

// The sphere without maps (neutral stand-ins: flat normal, roughness 0.5, no
// occlusion): lit on the light's side, dark on the other, and the sides swap
// when the light goes round.
TEST_F(View3DRender, FlatSphereIsLitOnTheLightsSide) {
    View3DInputs inputs;
    preview();
    preview().view()->light().setAngles(-90, 0);  // from the left
    const QImage fromLeft = render(inputs);
    saveArtifact(fromLeft, QStringLiteral("view3d-flat-sphere-lit-from-left"));
    const QRect left(50, 145, 30, 30), right(240, 145, 30, 30);
    EXPECT_GT(meanLuma(fromLeft, left), meanLuma(fromLeft, right) + 60);
    preview().view()->light().setAngles(90, 0);
    const QImage fromRight = render(inputs);
    EXPECT_GT(meanLuma(fromRight, right), meanLuma(fromRight, left) + 60);
}

// A ridge across the plane, as an OpenGL-style normal map: the upper half faces
// the image's top (green high), the lower half its foot. With the light above,
// the upper half is lit; read as DirectX, the same map's lit side swaps.
TEST_F(View3DRender, DirectXSwitchSwapsTheLitSideOfTheRelief) {
    QImage ridge(64, 64, QImage::Format_RGBA8888);
    const int tilt = 90;  // about 45 degrees
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ridge.setPixel(x, y, y < 32 ? qRgb(128, 128 + tilt, 128 + tilt) : qRgb(128, 128 - tilt, 128 + tilt));
    View3DInputs inputs;
    inputs.normal = ridge;
    inputs.look.shape = Shape::plane;
    preview();
    preview().view()->light().setAngles(0, 20);  // from above the viewer, grazing the plane from its top
    const QRect upper(120, 100, 80, 40), lower(120, 180, 80, 40);

    const QImage openGl = render(inputs);
    saveArtifact(openGl, QStringLiteral("view3d-ridge-opengl"));
    EXPECT_GT(meanLuma(openGl, upper), meanLuma(openGl, lower) + 30);
    inputs.directXGreen = true;
    const QImage directX = render(inputs);
    EXPECT_GT(meanLuma(directX, lower), meanLuma(directX, upper) + 30);
}

// Roughness 0 gives a small, bright highlight, roughness 1 a dim, wide one.
TEST_F(View3DRender, RoughnessShapesTheHighlight) {
    struct Highlight {
        double peak;
        int spread;  // pixels brighter than half-way from the surface's median to the peak
    };
    const auto highlightOf = [](const QImage& picture) {
        std::vector<double> values;
        const QRgb background = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != background) values.push_back(luma(picture.pixel(x, y)));
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2], peak = values.back();
        const double half = median + 0.5 * (peak - median);
        return Highlight{peak, static_cast<int>(values.end() - std::upper_bound(values.begin(), values.end(), half))};
    };
    View3DInputs inputs;
    inputs.colour = filled(4, qRgb(44, 38, 32));  // dark, so the highlight stands out; not grey, which would stand for heights
    preview();
    preview().view()->light().setAngles(-25, 25);
    inputs.roughness = filled(4, qRgb(0, 0, 0));
    const QImage smoothPicture = render(inputs);
    saveArtifact(smoothPicture, QStringLiteral("view3d-roughness-0"));
    const Highlight smooth = highlightOf(smoothPicture);
    inputs.roughness = filled(4, qRgb(255, 255, 255));
    const QImage roughPicture = render(inputs);
    saveArtifact(roughPicture, QStringLiteral("view3d-roughness-1"));
    const Highlight rough = highlightOf(roughPicture);
    EXPECT_GT(smooth.peak, rough.peak + 40);
    EXPECT_LT(smooth.spread * 4, rough.spread);
}

// Seen from far off, the sphere samples the texture's smaller levels, made
// off the interface thread: they keep its colours (and so a normal map's axes).
TEST_F(View3DRender, SmallerLevelsKeepTheTexturesColours) {
    View3DInputs inputs;
    inputs.colour = filled(512, qRgb(200, 40, 20));
    preview();
    preview().view()->camera().zoomBy(-20);  // as far as the wheel goes
    const QImage far = render(inputs);
    double red = 0, blue = 0;
    const QRgb background = far.pixel(0, 0);
    for (int y = 0; y < far.height(); ++y) {
        for (int x = 0; x < far.width(); ++x) {
            if (far.pixel(x, y) == background) continue;
            red += qRed(far.pixel(x, y));
            blue += qBlue(far.pixel(x, y));
        }
    }
    EXPECT_GT(red, 2 * blue);
}

// Displaced by a rough height map, the cube and the cylinder stay closed
// where their faces meet: no background shows through along their edges (a
// cube's faces lifted apart along their own normals opened cracks there).
TEST_F(View3DRender, DisplacedShapesStayClosedWhereTheirFacesMeet) {
    QImage rough(256, 256, QImage::Format_Grayscale8);
    std::uint32_t seed = 12345;
    for (int y = 0; y < rough.height(); ++y) {
        for (int x = 0; x < rough.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            rough.scanLine(y)[x] = static_cast<uchar>(seed >> 24);
        }
    }
    for (const stage::Shape shape : {stage::Shape::cube, stage::Shape::cylinder}) {
        SCOPED_TRACE(std::string(stage::shapeLabel(shape)));
        View3DInputs inputs;
        inputs.height = rough;
        inputs.look.shape = shape;
        inputs.look.displace = true;
        inputs.look.displacement = 1;
        preview().view()->camera().lookFrom(35, 25);  // three faces of the cube, both rims' edges
        const QImage picture = render(inputs);
        saveArtifact(picture, QStringLiteral("view3d-displaced-%1").arg(QString::fromUtf8(stage::shapeLabel(shape).data())));
        // A crack is background with the shape on both sides of it, across
        // and along: the gaps between a rough silhouette's spikes open to
        // the outside above or below, a crack between two faces does not.
        const QRgb background = picture.pixel(0, 0);
        const auto shapeWithin = [&](int x, int y, int dx, int dy) {
            for (int step = 1; step <= 3; ++step) {
                const QPoint at(x + dx * step, y + dy * step);
                if (!picture.rect().contains(at)) return false;
                if (picture.pixel(at) != background) return true;
            }
            return false;
        };
        int holes = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) != background) continue;
                holes += shapeWithin(x, y, -1, 0) && shapeWithin(x, y, 1, 0) && shapeWithin(x, y, 0, -1) && shapeWithin(x, y, 0, 1);
            }
        }
        // A few pockets closed in by the rough silhouette's spikes remain;
        // faces lifted apart along their own normals left 34 to 69 here.
        EXPECT_LE(holes, 15);
    }
}

// A white height map lifts the whole sphere once displacement is on, and
// nothing changes while it is off.
TEST_F(View3DRender, DisplacementMovesTheOutline) {
    View3DInputs inputs;
    // Grey, one byte a pixel, as the state keeps its grey maps.
    inputs.height = filled(256, qRgb(255, 255, 255)).convertToFormat(QImage::Format_Grayscale8);
    const int flat = coverage(render(inputs));
    inputs.look.displacement = 1;
    EXPECT_EQ(coverage(render(inputs)), flat) << "displacement is off by default";
    inputs.look.displace = true;
    EXPECT_EQ(preview().view()->triangleCount() > 0, true);
    const QImage liftedPicture = render(inputs);
    saveArtifact(liftedPicture, QStringLiteral("view3d-displaced-white"));
    const int lifted = coverage(liftedPicture);
    // Radius 1.1 instead of 1: about a fifth more area.
    EXPECT_GT(lifted, flat * 1.12);
    EXPECT_LT(lifted, flat * 1.3);
}

// The pointer as a user moves it: a drag turns the camera (the lit side turns
// away with the shape), Shift with a drag moves the light instead, the wheel
// comes closer, and a double-click puts the camera back where it started.
TEST_F(View3DRender, DragTurnsShiftDragMovesTheLightDoubleClickResets) {
    View3DInputs inputs;
    stage::View3D* view = preview().view();
    view->light().setAngles(-90, 0);
    const QImage before = render(inputs);
    const QRect left(50, 145, 30, 30);
    const auto drag = [&](Qt::KeyboardModifiers modifiers, QPoint by) {
        const QPoint from = view->rect().center();
        QTest::mousePress(view, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 10; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + by * step / 10), view->mapToGlobal(QPointF(from + by * step / 10)), Qt::NoButton,
                             Qt::LeftButton, modifiers);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, from + by);
    };

    const double yaw = view->camera().yaw();
    drag(Qt::ShiftModifier, QPoint(450, 0));  // the light swings 180 degrees to the right
    EXPECT_EQ(view->camera().yaw(), yaw) << "a Shift drag leaves the camera";
    const QImage lightMoved = render(inputs);
    EXPECT_LT(meanLuma(lightMoved, left), meanLuma(before, left) - 40);

    drag(Qt::NoModifier, QPoint(-450, 0));  // the camera goes round to where the light now is
    EXPECT_NE(view->camera().yaw(), yaw);
    const double distance = view->camera().distance();
    QWheelEvent wheel(QPointF(160, 160), view->mapToGlobal(QPointF(160, 160)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_LT(view->camera().distance(), distance);

    QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
    EXPECT_EQ(view->camera().yaw(), stage::OrbitCamera().yaw());
    EXPECT_EQ(view->camera().pitch(), stage::OrbitCamera().pitch());
    EXPECT_EQ(view->camera().distance(), stage::OrbitCamera().distance());
}

// A shader that does not build leaves one line in place of the picture.
TEST_F(View3DRender, ABrokenShaderShowsAReason) {
    stage::View3DShaders broken = stage::builtInView3DShaders();
    broken.fragment += "\nthis is not GLSL;\n";
    stage::View3DPreview& shown = preview(broken);
    shown.present(View3DInputs{});
    ASSERT_TRUE(spinUntil([&] { return !shown.reason().isEmpty() && !shown.view()->isVisible(); }));
    EXPECT_EQ(shown.reason(), "3D view unavailable: its shader did not build on this system.");
    EXPECT_FALSE(shown.bar()->isVisible());
    shown.grab();  // paints the line without trouble
}

}  // namespace
}  // namespace corvane::test
