#pragma once

// A StageArea on the real page state, shown in a window of its own, rebuilt
// on every change of the state as the page does it.

#include "tests/studio/studio_fixture.h"
#include "ui/stage/stage_area.h"

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

namespace corvane::stage {
class LitView;
class MapStrip;
class MapThumb;
class StageSurface;
class StageTab;
}  // namespace corvane::stage

namespace corvane::test {

/// Sends a left-button mouse event to `widget` at `at` (its own coordinates).
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at);

/// Saves `image` as test-artifacts/`name`.png in the build folder.
void saveArtifact(const QImage& image, const QString& name);

/// Whether this run can show OpenGL views (false on the offscreen platform).
bool glAvailable();

class StageTest : public StudioTest {
protected:
    /// The studio services with the interface's own shader check, as the application has them.
    StageTest();

    /// The area, made on first use and shown at `size` (default 960 × 700).
    StageArea& area(QSize size = QSize(960, 700));
    /// Boots the state (shader and first example) and waits until the source is shown.
    void boot();
    /// Shows the stage's current image fully prepared.
    void waitForStagePicture();

    stage::MapStrip& strip();
    stage::MapThumb& thumb(MapKind kind);
    stage::StageTab& litTab();
    stage::StageSurface& surface();
    /// The lit preview's shaded view; fails the test where there is none.
    stage::LitView* litView();

    /// Taps a widget in its middle, as a user would.
    void tap(QWidget& widget);

    /// The state's image for a kind (null when not baked).
    QImage mapImage(MapKind kind);

    int rebuilds = 0;

private:
    std::unique_ptr<StageArea> area_;
};

}  // namespace corvane::test
