// The lit preview on real GL (Xvfb and Mesa): what it binds and sets, when
// it draws, how the pointer moves the light, and its placeholders.

#include "tests/support/hill.h"
#include "tests/support/test_images.h"
#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/lit/lit_view.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/stage_tab.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSemaphore>
#include <QThreadPool>

#include <stdexcept>

namespace corvane::test {
namespace {

class LitPreviewTest : public StageTest {
protected:
    void SetUp() override {
        if (!glAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
    }

    /// Boots, bakes `kinds` one at a time, opens the lit preview and waits for its drawing.
    stage::LitView* litAfterBaking(std::initializer_list<MapKind> kinds) {
        boot();
        for (MapKind kind : kinds) {
            state().selectKind(kind);
            bake(false);
        }
        state().setView(StageView::lit);
        stage::LitView* view = litView();
        if (view) waitForDrawing(view);
        return view;
    }

    /// Waits until the view drew more than `drawn` times (by default, its count now).
    void waitForDrawing(stage::LitView* view, std::optional<int> drawn = std::nullopt) {
        if (!drawn) drawn = view->drawCount();
        EXPECT_TRUE(spinUntil([&] { return view->drawCount() > *drawn; })) << "the view did not draw";
    }

    /// The GL textures bound to units 0, 1 and 2 after the last drawing.
    static std::array<GLuint, 3> boundTextures(stage::LitView* view) {
        view->makeCurrent();
        QOpenGLFunctions* gl = view->context()->functions();
        std::array<GLuint, 3> bound{};
        for (int unit = 0; unit < 3; ++unit) {
            gl->glActiveTexture(GL_TEXTURE0 + unit);
            GLint id = 0;
            gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
            bound[static_cast<std::size_t>(unit)] = static_cast<GLuint>(id);
        }
        view->doneCurrent();
        return bound;
    }

    /// The float values u[0..9] and the sampler units of the view's program.
    static std::pair<std::array<float, 10>, std::array<int, 3>> uniforms(stage::LitView* view) {
        view->makeCurrent();
        QOpenGLFunctions* gl = view->context()->functions();
        const GLuint program = view->programId();
        std::array<float, 10> values{};
        for (int i = 0; i < 10; ++i) {
            const QByteArray name = "u[" + QByteArray::number(i) + "]";
            gl->glGetUniformfv(program, gl->glGetUniformLocation(program, name.constData()), &values[static_cast<std::size_t>(i)]);
        }
        std::array<int, 3> units{-1, -1, -1};
        const char* samplers[] = {"colourImage", "reliefImage", "occlusionImage"};
        for (int i = 0; i < 3; ++i) gl->glGetUniformiv(program, gl->glGetUniformLocation(program, samplers[i]), &units[static_cast<std::size_t>(i)]);
        view->doneCurrent();
        return {values, units};
    }

    QImage source() { return state().source()->image; }
};

// Sampler 1 takes the bump map over the normal map, and the source without
// either; sampler 2 the occlusion map, else the source.
TEST_F(LitPreviewTest, SamplerChoices) {
    struct Row {
        const char* what;
        std::vector<MapKind> baked;
        std::optional<MapKind> relief;     // none: the source
        std::optional<MapKind> occlusion;  // none: the source
    };
    const Row rows[] = {
        {"no maps", {}, std::nullopt, std::nullopt},
        {"normal only", {MapKind::normal}, MapKind::normal, std::nullopt},
        {"bump and normal", {MapKind::normal, MapKind::bump}, MapKind::bump, std::nullopt},
        {"with occlusion", {MapKind::normal, MapKind::bump, MapKind::ao}, MapKind::bump, MapKind::ao},
    };
    boot();
    std::vector<MapKind> done;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (MapKind kind : row.baked) {
            if (std::find(done.begin(), done.end(), kind) != done.end()) continue;
            state().selectKind(kind);
            bake(false);
            done.push_back(kind);
        }
        state().setView(StageView::lit);
        stage::LitView* view = litView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return view->drawCount() > 0 && view->inputs().colourImage.cacheKey() == source().cacheKey(); }));
        const QImage relief = row.relief ? mapImage(*row.relief) : source();
        const QImage occlusion = row.occlusion ? mapImage(*row.occlusion) : source();
        // A grey map is converted off the interface thread first: on a busy
        // machine that takes longer than any fixed wait.
        ASSERT_TRUE(spinUntil([&] {
            return view->textures().textureId(relief) != 0 && view->textures().textureId(occlusion) != 0 &&
                   !view->textures().canUploadMore() && boundTextures(view)[2] == view->textures().textureId(occlusion);
        }));
        const auto bound = boundTextures(view);
        EXPECT_EQ(bound[0], view->textures().textureId(source()));
        EXPECT_EQ(bound[1], view->textures().textureId(relief));
        EXPECT_EQ(bound[2], view->textures().textureId(occlusion));
        EXPECT_NE(bound[0], 0u);
        EXPECT_NE(bound[1], 0u);
        EXPECT_NE(bound[2], 0u);
        state().setView(StageView::map);
    }
}

TEST_F(LitPreviewTest, SlotsAndSamplerUnits) {
    stage::LitView* view = litAfterBaking({});
    ASSERT_NE(view, nullptr);
    const auto [values, units] = uniforms(view);
    const std::array<float, 10> expected{static_cast<float>(view->width()), static_cast<float>(view->height()), 300, 100, 320, 32, 0.4f,
                                         2.0f, 0.6f, 1.0f};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(units, (std::array<int, 3>{0, 1, 2}));

    // A new size: a new program instance with the new canvas, the light where it was.
    const int programs = view->programCount();
    const int drawn = view->drawCount();
    area().resize(area().width() - 100, area().height() - 50);
    waitForDrawing(view, drawn);
    EXPECT_GT(view->programCount(), programs);
    const auto [resized, unitsAfter] = uniforms(view);
    EXPECT_EQ(resized[0], static_cast<float>(view->width()));
    EXPECT_EQ(resized[1], static_cast<float>(view->height()));
    EXPECT_NE(resized[0], values[0]);
    EXPECT_EQ(resized[2], 300);
    EXPECT_EQ(resized[3], 100);
    EXPECT_EQ(unitsAfter, (std::array<int, 3>{0, 1, 2}));
}

TEST_F(LitPreviewTest, ClickPutsTheLightThereAndDragMovesItByThePointer) {
    stage::LitView* view = litAfterBaking({});
    ASSERT_NE(view, nullptr);

    sendMouse(view, QEvent::MouseButtonPress, QPointF(120, 80));
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(120, 80));
    EXPECT_EQ(state().lightPos(), QPointF(120, 80));

    // A small wobble under the drag threshold is still a click.
    sendMouse(view, QEvent::MouseButtonPress, QPointF(400, 300));
    sendMouse(view, QEvent::MouseMove, QPointF(401, 301));
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(401, 301));
    EXPECT_EQ(state().lightPos(), QPointF(400, 300));

    // A drag far from the light moves it by the pointer's movement, past the canvas's edge.
    state().setLightPos(QPointF(50, 40));
    sendMouse(view, QEvent::MouseButtonPress, QPointF(600, 400));
    for (int step = 1; step <= 10; ++step) sendMouse(view, QEvent::MouseMove, QPointF(600 - 70 * step, 400 - 45 * step));
    EXPECT_EQ(state().lightPos(), QPointF(50 - 700, 40 - 450));
    // Back again, still in the same drag.
    sendMouse(view, QEvent::MouseMove, QPointF(640, 410));
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(640, 410));
    EXPECT_EQ(state().lightPos(), QPointF(90, 50));

    // The shader receives the light unclamped.
    state().setLightPos(QPointF(-250, 5000));
    waitForDrawing(view);
    const auto values = uniforms(view).first;
    EXPECT_EQ(values[2], -250);
    EXPECT_EQ(values[3], 5000);
}

// The redraw test: only a new light, factor or image object draws again; a
// rebuild for anything else keeps the last drawing and uploads nothing.
TEST_F(LitPreviewTest, DrawsOnlyWhenTheDrawingWouldChange) {
    stage::LitView* view = litAfterBaking({MapKind::bump});
    ASSERT_NE(view, nullptr);
    spin(100);
    const int draws = view->drawCount();
    const int uploads = view->textures().uploadCount();
    EXPECT_EQ(uploads, 2);  // the source and the bump map

    state().setNumber(&MapSettings::contrast, 1.4);  // a slider
    state().resetKind();                              // a status text
    state().selectKind(MapKind::height);             // an unbaked kind: the view stays lit
    ASSERT_EQ(state().view(), StageView::lit);
    spin(100);
    EXPECT_EQ(view->drawCount(), draws);

    state().setLightPos(state().lightPos() + QPointF(1, 0));
    waitForDrawing(view);
    EXPECT_EQ(view->textures().uploadCount(), uploads);

    // A new bake of the relief map is a new image: drawn and uploaded once.
    state().selectKind(MapKind::bump);
    state().setView(StageView::lit);
    const qint64 oldBump = mapImage(MapKind::bump).cacheKey();
    const int beforeBake = view->drawCount();
    bake(false);
    ASSERT_NE(mapImage(MapKind::bump).cacheKey(), oldBump);
    ASSERT_TRUE(spinUntil([&] { return view->drawCount() > beforeBake; }));
    EXPECT_EQ(view->textures().uploadCount(), uploads + 1);
    EXPECT_EQ(view->textures().textureId(mapImage(MapKind::bump)), boundTextures(view)[1]);
}

// The texture tiling of the lit preview: a 3 × 3 block of the texture fitted
// to the canvas with the stage around it, lit by the same light at the same
// canvas position; back to the texture at its own size after.
TEST_F(LitPreviewTest, TiledTextureUnderTheSameLight) {
    stage::LitView* view = litAfterBaking({MapKind::bump});
    ASSERT_NE(view, nullptr);
    const auto tiling = [&] {
        view->makeCurrent();
        QOpenGLFunctions* gl = view->context()->functions();
        GLfloat value = -1;
        gl->glGetUniformfv(view->programId(), gl->glGetUniformLocation(view->programId(), "tiling"), &value);
        view->doneCurrent();
        return value;
    };
    const QRgb stage = qRgb(0x0D, 0x11, 0x17);
    const QPoint corner(3, 3);
    EXPECT_EQ(tiling(), 1.0f);
    EXPECT_NE(view->grabFramebuffer().pixel(corner), stage);  // the texture repeats over the whole canvas

    area().setTiled(true);
    waitForDrawing(view);
    EXPECT_EQ(view->inputs().copies, 3);
    EXPECT_EQ(tiling(), 3.0f);
    const auto values = uniforms(view).first;
    EXPECT_EQ(values[2], 300);
    EXPECT_EQ(values[3], 100);
    const QImage tiled = view->grabFramebuffer();
    EXPECT_EQ(tiled.pixel(corner), stage);  // outside the block
    EXPECT_NE(tiled.pixel(tiled.rect().center()), stage);

    area().setTiled(false);
    waitForDrawing(view);
    EXPECT_EQ(tiling(), 1.0f);
}

// A 4096² source reaches the preview through a reduced texture prepared in
// the background: the view draws when the texels are ready and then once per
// band, not on a timer while it waits. The background is held busy for a
// while, as on a loaded machine, to show the difference.
TEST_F(LitPreviewTest, LargeTexturesAreWaitedForNotPolled) {
    boot();
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(QStringLiteral("large.png"), noisePng(4096, 4096, 5))));
    waitFor(state().pickFile(), 60000);
    waitForStagePicture();
    stage::LitView* view = litView();
    ASSERT_NE(view, nullptr);

    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore held;
    for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([&held] { held.acquire(); });
    const int before = view->drawCount();
    state().setView(StageView::lit);
    spin(400);
    const int whileWaiting = view->drawCount() - before;
    held.release(pool->maxThreadCount());
    ASSERT_TRUE(spinUntil([&] { return view->textures().textureId(source()) != 0 && !view->textures().canUploadMore() &&
                                       view->drawCount() > before + whileWaiting; },
                          30000));
    spin(200);
    EXPECT_LE(whileWaiting, 2) << "the view drew " << whileWaiting << " times while its texels were being prepared";
    // Then one when the texels are ready, one for the allocation and three bands of 16 MB.
    EXPECT_LE(view->drawCount() - before, 8);
}

// Two lights mirrored about a column of the canvas light a flat surface
// there alike; only the relief's slopes can tell them apart.
TEST_F(LitPreviewTest, LightRevealsTheRelief) {
    stage::LitView* view = litAfterBaking({MapKind::bump});
    ASSERT_NE(view, nullptr);
    const int column = view->width() / 2;
    const double middle = view->height() / 2.0;
    auto litFrom = [&](double x) {
        state().setLightPos(QPointF(x, middle));
        waitForDrawing(view);
        return view->grabFramebuffer();
    };
    const QImage fromLeft = litFrom(column + 0.5 - 300);
    const QImage fromRight = litFrom(column + 0.5 + 300);
    double difference = 0;
    int count = 0;
    for (int y = static_cast<int>(middle) - 150; y < static_cast<int>(middle) + 150; ++y, ++count) {
        difference += std::abs(qGray(fromLeft.pixel(column, y)) - qGray(fromRight.pixel(column, y)));
    }
    EXPECT_GT(difference / count, 4.0) << "the relief barely shows";
}

// A hill lit from above shows a bright upper flank and a dark lower one, and
// the reverse lit from below, whether its relief comes from the bump map or
// from the normal map in either green convention (read as it was baked).
TEST_F(LitPreviewTest, HillFlankFacingTheLightIsTheBrighter) {
    constexpr int size = 64;
    boot();
    waitFor(state().loadFile(writeImage(QStringLiteral("hill.png"), hillPng(size))));
    struct Case {
        const char* what;
        MapKind kind;
        bool directXGreen;
    };
    // The bump map last: once baked, it is the relief.
    const Case cases[] = {
        {"normal map, OpenGL style", MapKind::normal, false},
        {"normal map, DirectX style", MapKind::normal, true},
        {"bump map", MapKind::bump, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state().setView(StageView::map);
        state().selectKind(c.kind);
        state().setTruth(&MapSettings::directXGreen, c.directXGreen);
        bake(false);
        state().setView(StageView::lit);
        stage::LitView* view = litView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return view->inputs().reliefImage.cacheKey() == mapImage(c.kind).cacheKey(); }));
        EXPECT_EQ(view->inputs().directXGreen, c.directXGreen);

        // The hill sits at its own size in the middle of the canvas.
        const QPointF origin(std::floor((view->width() - size) / 2.0), std::floor((view->height() - size) / 2.0));
        const QPointF peak = origin + QPointF(size / 2.0, size / 2.0);
        const auto brightness = [&](const QImage& frame, fixtures::Side side) {
            const fixtures::Texel t = fixtures::hillFlank(size, side);
            const QPoint at = (origin + QPointF(t.x, t.y)).toPoint() * view->devicePixelRatio();
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) sum += qGray(frame.pixel(at + QPoint(dx, dy)));
            }
            return sum / 9.0;
        };
        for (const double towards : {-1.0, 1.0}) {  // above, then below
            SCOPED_TRACE(towards < 0 ? "light above" : "light below");
            const int drawn = view->drawCount();
            state().setLightPos(peak + QPointF(0, towards * 320));
            waitForDrawing(view, drawn);
            const QImage frame = view->grabFramebuffer();
            const double top = brightness(frame, fixtures::Side::top);
            const double bottom = brightness(frame, fixtures::Side::bottom);
            const double lit = towards < 0 ? top : bottom;
            const double shaded = towards < 0 ? bottom : top;
            EXPECT_GT(lit, shaded + 20) << "upper flank " << top << ", lower flank " << bottom;
            if (towards < 0) saveArtifact(frame, QStringLiteral("hill-lit-from-above-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')));
        }
    }
}

// Needs no GL: the text is the same where the platform has none.
class LitPlaceholder : public StageTest {};

TEST_F(LitPlaceholder, WithoutProgramItIsUnavailableEvenWithMaps) {
    services.shaders = nullptr;  // the shader did not load
    boot();
    state().selectKind(MapKind::bump);
    bake(false);
    tap(litTab());
    stage::LitPreview* preview = surface().litPreview();
    EXPECT_EQ(preview->placeholder(), "Lit preview unavailable on this build.");
    if (preview->shadedView()) {
        EXPECT_FALSE(preview->shadedView()->isVisible());
    }
}

/// The real assets, except that the example images are missing.
class NoExamples : public AssetStore {
public:
    explicit NoExamples(std::shared_ptr<AssetStore> real) : real_(std::move(real)) {}
    QByteArray read(const QString& path) const override {
        if (path.startsWith(QLatin1String("assets/examples/"))) throw std::runtime_error("no such asset");
        return real_->read(path);
    }

private:
    std::shared_ptr<AssetStore> real_;
};

TEST_F(LitPreviewTest, WithoutSourceItAsksForOne) {
    services.assets = std::make_shared<NoExamples>(services.assets);
    area();
    waitFor(state().boot());
    ASSERT_TRUE(state().litProgram().has_value());
    ASSERT_FALSE(state().source().has_value());
    tap(litTab());
    stage::LitPreview* preview = surface().litPreview();
    EXPECT_EQ(preview->placeholder(), "Generate maps and load a colour texture for the lit preview.");
    EXPECT_FALSE(preview->shadedView()->isVisible());
    // A source arrives: the shaded view takes over.
    const QByteArray brick = defaultStudioServices(dialogs).assets->read(QStringLiteral("assets/examples/2d/brick_colour.png"));
    dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(QStringLiteral("brick.png"), brick)));
    waitFor(state().pickFile());
    tap(litTab());
    ASSERT_EQ(state().view(), StageView::lit);
    EXPECT_EQ(preview->placeholder(), "");
    EXPECT_TRUE(preview->shadedView()->isVisible());
    EXPECT_TRUE(spinUntil([&] { return preview->shadedView()->drawCount() > 0; }));
}

}  // namespace
}  // namespace corvane::test
