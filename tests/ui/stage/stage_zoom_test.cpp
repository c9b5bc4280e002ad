// Zoom and pan on the stage, as a user works them: the wheel about the
// pointer, drags, double-clicks, fit and 1:1, the zoom shared by the source
// and its maps, sharp pixels above 1:1, and the tiled view.

#include "tests/ui/stage/stage_fixture.h"
#include "ui/stage/stage_surface.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace corvane::test {
namespace {

// Every pixel differs from its neighbours, so a picture placed one pixel
// off, blended or seamed shows.
QImage distinctPixels(QSize size) {
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, ((x + y) * 3) % 256));
    }
    return image;
}

class StageZoomTest : public StageTest {
protected:
    QString caption() { return area().findChild<QLabel*>()->text(); }

    void openImage(const QImage& image) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        dialogs->openAnswers.push_back(ScriptedDialogs::chosen(writeImage(QStringLiteral("picture.png"), png)));
        area();
        waitFor(state().pickFile());
        ASSERT_EQ(state().source()->image.size(), image.size());
    }

    void wheel(QPointF at, int notches) {
        QWheelEvent event(at, surface().mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&surface(), &event);
    }

    void drag(QPointF from, QPointF by) {
        sendMouse(&surface(), QEvent::MouseButtonPress, from);
        for (int step = 1; step <= 4; ++step) sendMouse(&surface(), QEvent::MouseMove, from + by * step / 4);
        sendMouse(&surface(), QEvent::MouseButtonRelease, from + by);
    }

    /// The image pixel under a point of the stage (in its first copy's frame).
    QPointF imagePointAt(QPointF at) {
        const stage::ImageLayout layout = surface().layout();
        const QSize image = surface().content().image.size();
        const QPointF device = at * layout.dpr - QPointF(layout.firstCopy.topLeft());
        return QPointF(device.x() * image.width() / layout.firstCopy.width(), device.y() * image.height() / layout.firstCopy.height());
    }

    /// How far one stage pixel reaches in image pixels: how exactly a point can stay put.
    double imagePixelsPerStagePixel() {
        const stage::ImageLayout layout = surface().layout();
        return layout.dpr * surface().content().image.width() / layout.firstCopy.width();
    }

    QImage shown() {
        waitForStagePicture();
        spin(30);
        return surface().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QPointF middle() { return QRectF(surface().rect()).center(); }
};

void expectNear(QPointF actual, QPointF expected, double tolerance) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST_F(StageZoomTest, WheelZoomsAboutThePointerFromFitToEightPixelsPerImagePixel) {
    openImage(distinctPixels(QSize(1024, 768)));
    const stage::ImageLayout fitted = surface().layout();
    ASSERT_TRUE(surface().zoom().isFitted());
    EXPECT_EQ(caption(), "Source · 1024 × 768 px");

    const QPointF pointer(300, 200);
    const QRectF box = QRectF(surface().rect()).adjusted(24, 24, -24, -24);
    const auto wider = [&] {
        const QRectF block = surface().layout().block();
        return std::pair(block.width() > box.width(), block.height() > box.height());
    };
    struct Row {
        int notches;
        const char* what;
    };
    for (const Row& row : {Row{1, "one notch in"}, Row{3, "three more"}, Row{30, "far past the limit"}, Row{-6, "six back"}}) {
        SCOPED_TRACE(row.what);
        const QPointF under = imagePointAt(pointer);
        const auto widerBefore = wider();
        wheel(pointer, row.notches);
        ASSERT_FALSE(surface().zoom().isFitted());
        // The point under the pointer stays there, except along an axis where
        // the image is narrower than the stage: there it is centred.
        const auto widerAfter = wider();
        const double tolerance = imagePixelsPerStagePixel() + 0.5;
        if (widerBefore.first && widerAfter.first) {
            EXPECT_NEAR(imagePointAt(pointer).x(), under.x(), tolerance);
        }
        if (widerBefore.second && widerAfter.second) {
            EXPECT_NEAR(imagePointAt(pointer).y(), under.y(), tolerance);
        }
        const int percent = *surface().zoomPercent();
        EXPECT_LE(percent, 800);
        EXPECT_EQ(caption(), QStringLiteral("Source · 1024 × 768 px · %1 %").arg(percent));
    }
    // A trackpad's pinch zooms as the wheel does: here by a half, about the pointer.
    {
        const int before = *surface().zoomPercent();
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, pointer,
                                  pointer, surface().mapToGlobal(pointer), 0.5, QPointF(), 0);
        QApplication::sendEvent(&surface(), &pinch);
        EXPECT_NEAR(*surface().zoomPercent(), std::min(800.0, before * 1.5), 1.0);
    }
    wheel(pointer, 30);
    EXPECT_EQ(surface().zoomPercent(), 800);
    EXPECT_EQ(surface().layout().deviceScale(QSize(1024, 768)), 8.0);

    // Back out: fit is where zooming out ends for an image larger than the stage.
    wheel(pointer, -60);
    EXPECT_TRUE(surface().zoom().isFitted());
    EXPECT_EQ(surface().layout().firstCopy, fitted.firstCopy);
    EXPECT_EQ(caption(), "Source · 1024 × 768 px");
}

TEST_F(StageZoomTest, PixelsAreSharpAboveOneToOneAndExactAtIt) {
    const QImage image = distinctPixels(QSize(1024, 768));
    openImage(image);
    wheel(middle(), 30);
    ASSERT_EQ(surface().zoomPercent(), 800);
    const stage::ImageLayout layout = surface().layout();
    const QImage grab = shown();
    const QPoint pixel = imagePointAt(middle()).toPoint();
    const QPoint block = layout.firstCopy.topLeft() + pixel * 8;
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) ASSERT_EQ(grab.pixel(block + QPoint(dx, dy)), image.pixel(pixel)) << dx << "," << dy;
    }
    // Its neighbour starts right after, unblended.
    EXPECT_EQ(grab.pixel(block + QPoint(8, 0)), image.pixel(pixel + QPoint(1, 0)));

    area().showActualPixels();
    EXPECT_EQ(surface().zoomPercent(), 100);
    EXPECT_EQ(caption(), "Source · 1024 × 768 px · 100 %");
    const QImage actual = shown();
    const QPoint at = middle().toPoint();
    EXPECT_EQ(actual.pixel(at), image.pixel(imagePointAt(at).toPoint()));
    EXPECT_EQ(actual.pixel(at + QPoint(1, 1)), image.pixel(imagePointAt(at).toPoint() + QPoint(1, 1)));
}

// Below 1:1 a smooth copy is made of the part in view only, not of the
// whole image at the zoomed size.
TEST_F(StageZoomTest, BelowOneToOneOnlyThePartInViewIsPrepared) {
    QImage big(4096, 4096, QImage::Format_RGBA8888);
    big.fill(QColor(40, 90, 150));
    openImage(big);
    wheel(middle(), 8);
    ASSERT_LT(*surface().zoomPercent(), 100);
    waitForStagePicture();
    const QRect region = surface().picture().region();
    EXPECT_LT(region.width(), 4096);
    EXPECT_LT(region.height(), 4096);
    EXPECT_TRUE(region.contains(imagePointAt(QPointF(2, 2)).toPoint()));
    EXPECT_TRUE(region.contains(imagePointAt(QPointF(surface().width() - 2, surface().height() - 2)).toPoint()));
    const double scale = surface().layout().deviceScale(big.size());
    EXPECT_NEAR(surface().picture().picture().width(), region.width() * scale, 1.0);
}

TEST_F(StageZoomTest, DraggingPansAsFarAsTheImageReachesAndDoubleClickFits) {
    openImage(distinctPixels(QSize(1024, 768)));
    const stage::ImageLayout fitted = surface().layout();
    drag(middle(), QPointF(80, 40));  // fitted: nothing to pan
    EXPECT_EQ(surface().layout().firstCopy, fitted.firstCopy);

    wheel(middle(), 6);
    const QPointF before = imagePointAt(middle());
    drag(middle(), QPointF(100, 60));
    const double scale = surface().layout().deviceScale(QSize(1024, 768)) / surface().layout().dpr;
    expectNear(imagePointAt(middle()), before - QPointF(100, 60) / scale, 1.0);

    // The image's edge stops at the stage's margin.
    const double dpr = surface().layout().dpr;
    drag(middle(), QPointF(20000, 20000));
    EXPECT_EQ(surface().layout().firstCopy.topLeft(), QPoint(std::lround(24 * dpr), std::lround(24 * dpr)));
    drag(middle(), QPointF(-40000, -40000));
    const QRect copy = surface().layout().firstCopy;
    EXPECT_EQ(copy.left() + copy.width(), std::lround((surface().width() - 24) * dpr));
    EXPECT_EQ(copy.top() + copy.height(), std::lround((surface().height() - 24) * dpr));

    QTest::mouseDClick(&surface(), Qt::LeftButton, {}, middle().toPoint());
    EXPECT_TRUE(surface().zoom().isFitted());
    EXPECT_EQ(surface().layout().firstCopy, fitted.firstCopy);
    EXPECT_EQ(caption(), "Source · 1024 × 768 px");
}

TEST_F(StageZoomTest, SourceAndMapsShareTheZoomAndANewSourceIsFitted) {
    boot();
    const QPointF pointer(250, 180);
    wheel(pointer, 5);
    const stage::ImageLayout zoomed = surface().layout();
    const int percent = *surface().zoomPercent();

    state().selectKind(MapKind::normal);
    bake(false);
    ASSERT_EQ(state().view(), StageView::map);
    EXPECT_EQ(surface().content().image.cacheKey(), mapImage(MapKind::normal).cacheKey());
    EXPECT_EQ(surface().layout().firstCopy, zoomed.firstCopy);
    EXPECT_TRUE(caption().endsWith(QStringLiteral(" · %1 %").arg(percent))) << caption().toStdString();
    state().setView(StageView::lit);
    state().setView(StageView::source);
    EXPECT_EQ(surface().layout().firstCopy, zoomed.firstCopy);

    waitFor(state().loadAsset("assets/examples/2d/fabric_colour.png", "Example · Fabric colour"));
    EXPECT_TRUE(surface().zoom().isFitted());
    EXPECT_FALSE(surface().zoomPercent().has_value());
}

TEST_F(StageZoomTest, TiledViewRepeatsTheImageWithoutSeamsAndKeepsTheSpot) {
    const QImage image = distinctPixels(QSize(300, 200));
    openImage(image);
    const QString untiledCaption = caption();
    area().setTiled(true);
    ASSERT_EQ(surface().content().copies, 3);
    EXPECT_TRUE(surface().zoom().isFitted());
    EXPECT_EQ(caption(), untiledCaption + " · Tiled 3 × 3");  // before any zoom percent

    // Copies of whole device pixels, side by side; every copy alike, to the pixel.
    const stage::ImageLayout layout = surface().layout();
    const QRect first = layout.firstCopy;
    EXPECT_TRUE(QRectF(surface().rect()).adjusted(23.5, 23.5, -23.5, -23.5).contains(layout.block()));
    const QImage grab = shown();
    for (const QPoint offset : {QPoint(0, 0), QPoint(first.width() - 1, 0), QPoint(0, first.height() - 1),
                                QPoint(first.width() / 2, first.height() / 3), QPoint(first.width() - 1, first.height() - 1)}) {
        const QRgb expected = grab.pixel(first.topLeft() + offset);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(grab.pixel(layout.copy(i, j).topLeft() + offset), expected) << i << "," << j;
        }
    }

    // Zoomed in, turning the tiles on and off keeps the same spot under the pointer.
    area().setTiled(false);
    const QPointF pointer(320, 260);
    wheel(pointer, 3);
    const QPointF spot = imagePointAt(pointer);
    area().setTiled(true);
    const QPointF tiledSpot = imagePointAt(pointer);
    expectNear(QPointF(std::fmod(tiledSpot.x() + 300, 300), std::fmod(tiledSpot.y() + 200, 200)), spot, 1.0);
    EXPECT_TRUE(caption().startsWith(untiledCaption + " · Tiled 3 × 3 · ")) << caption().toStdString();
    area().setTiled(false);
    expectNear(imagePointAt(pointer), spot, 1.0);
    EXPECT_FALSE(caption().contains("Tiled"));
}

// The split view frames the source and the selected map as one: left of the
// divider each column is the source's as the source view shows it, right of
// it the map's as the map view shows it, zoomed and tiled alike.
TEST_F(StageZoomTest, TheSplitViewShowsSourceAndMapEitherSideOfADividerTheUserDrags) {
    openImage(distinctPixels(QSize(1024, 768)));
    state().selectKind(MapKind::normal);
    bake(false);
    area().setTiled(true);
    // Smooth copies of both pictures are made off the interface thread.
    const auto splitShown = [&] {
        EXPECT_TRUE(spinUntil([&] { return surface().splitPicture().isFinal(); }));
        return shown();
    };
    wheel(middle(), 2);
    const QImage map = shown();
    state().setView(StageView::source);
    const QImage source = shown();
    EXPECT_FALSE(surface().dividerX());

    area().setSplit(true);
    EXPECT_TRUE(caption().startsWith(QStringLiteral("Source | Normal map · drag the divider to compare · "))) << caption().toStdString();
    ASSERT_TRUE(surface().dividerX());
    const int width = surface().width();
    const auto expectSides = [&](const QImage& split, double divider) {
        int wrong = 0;
        for (int x = 0; x < width; ++x) {
            if (std::abs(x - divider) <= 8) continue;  // the divider and its grip
            const QImage& expected = x < divider ? source : map;
            for (int y = 2; y < split.height() - 2; y += 3) wrong += split.pixel(x, y) != expected.pixel(x, y);
        }
        EXPECT_EQ(wrong, 0);
    };
    EXPECT_NEAR(*surface().dividerX(), width / 2.0, 1);
    const QImage split = splitShown();
    saveArtifact(split, QStringLiteral("stage-split-view"));
    expectSides(split, *surface().dividerX());

    // A drag that starts on the divider moves it and leaves the framing alone.
    const stage::ImageLayout framing = surface().layout();
    const QPointF grip(*surface().dividerX() + 3, 40);
    drag(grip, QPointF(-width / 4.0, 0));
    EXPECT_NEAR(*surface().dividerX(), grip.x() - width / 4.0, 1);
    EXPECT_EQ(surface().layout().firstCopy, framing.firstCopy);
    expectSides(splitShown(), *surface().dividerX());

    // Without a map for the selected kind there is nothing to compare: the view is as before.
    state().selectKind(MapKind::cavity);
    EXPECT_FALSE(surface().dividerX());
    area().setSplit(false);
    state().selectKind(MapKind::normal);
    EXPECT_FALSE(surface().dividerX());
}

// A live preview baked from a proxy a quarter the size stands where the
// map it stands in for would, at the zoom and pan of the moment.
TEST_F(StageZoomTest, AReducedPreviewIsFramedAsTheMapItStandsIn) {
    const QImage full = distinctPixels(QSize(1024, 768));
    openImage(full);
    for (int notches : {0, 2}) {
        SCOPED_TRACE(notches);
        wheel(QPointF(300, 200), notches);
        const QRectF block = surface().layout().block();
        const std::optional<int> percent = surface().zoomPercent();
        stage::StageContent preview;
        preview.kind = stage::StageContent::Kind::image;
        preview.image = full.scaled(256, 192);
        preview.size = full.size();
        preview.live = true;
        surface().present(preview);
        EXPECT_EQ(surface().layout().block(), block);
        EXPECT_EQ(surface().zoomPercent(), percent);
        stage::StageContent exact = preview;
        exact.image = full;
        exact.size = QSize();
        exact.live = false;
        surface().present(exact);
        EXPECT_EQ(surface().layout().block(), block);
    }
}

}  // namespace
}  // namespace corvane::test
