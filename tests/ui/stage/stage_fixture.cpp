/*
 * Puts a stage area on top of the page state that the base fixture provides and gives tests short
 * ways to reach its widgets. The area is built lazily, and each change of the state then rebuilds
 * it. The accessors go through it, so a call to one of them can be what first creates and shows
 * the window.
 */
#include "tests/ui/stage/stage_fixture.h"

#include "ui/stage/gl_support.h"
#include "ui/stage/lit/lit_preview.h"
#include "ui/stage/lit/lit_shader.h"
#include "ui/stage/lit/lit_view.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_surface.h"
#include "ui/stage/stage_tab.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

namespace corvane::test {

// A move has no button of its own but reports the left one as held; a release names the left
// button but holds none.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void saveArtifact(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(CORVANE_TEST_ARTIFACTS));
    const QString path = QStringLiteral(CORVANE_TEST_ARTIFACTS "/") + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

bool glAvailable() { return stage::openGlViewsAvailable(); }

StageTest::StageTest() { services.shaders = std::make_shared<stage::OffscreenShaderLoader>(); }

// The size counts only on the first call: after area(), area(QSize(1000, 700)) still returns the
// 960 × 700 one. Slots that a test connects to the state later run after this rebuild, so they see
// the updated area.
StageArea& StageTest::area(QSize size) {
    if (!area_) {
        area_ = std::make_unique<StageArea>(state());
        QObject::connect(&state(), &StudioPageState::changed, area_.get(), [this] {
            ++rebuilds;
            area_->rebuild();
        });
        area_->resize(size);
        area_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area_.get()));
    }
    return *area_;
}

// The area comes first, so that it is already connected when booting changes the state.
void StageTest::boot() {
    area();
    waitFor(state().boot());
    ASSERT_TRUE(state().source().has_value());
}

void StageTest::waitForStagePicture() {
    ASSERT_TRUE(spinUntil([this] { return surface().picture().isFinal(); })) << "the stage's picture was never finished";
    QCoreApplication::processEvents();
}

stage::MapStrip& StageTest::strip() { return *area().findChild<stage::MapStrip*>(); }

stage::MapThumb& StageTest::thumb(MapKind kind) { return *strip().thumb(kind); }

stage::StageTab& StageTest::litTab() { return *strip().litTab(); }

stage::StageSurface& StageTest::surface() { return *area().findChild<stage::StageSurface*>(); }

// EXPECT_NE records the failure but does not stop, so the caller can still receive null.
stage::LitView* StageTest::litView() {
    stage::LitView* view = surface().litPreview()->shadedView();
    EXPECT_NE(view, nullptr);
    return view;
}

void StageTest::tap(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

QImage StageTest::mapImage(MapKind kind) {
    const auto& image = state().output(kind).image;
    return image ? image->image : QImage();
}

}  // namespace corvane::test
