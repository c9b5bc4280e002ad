#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/slider.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWheelEvent>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

// A shown slider with room around it, so a drag can leave it on both sides.
// It records what the slider reports, in order.
class SliderTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(60, 10, 60, 10);
        slider = new Slider;
        slider->setFixedWidth(300);
        layout->addWidget(slider);
        slider->present(QStringLiteral("Search radius"), QStringLiteral("23 px"), 23, 2, 64);
        QObject::connect(slider, &Slider::changed, [this](double position) {
            events.push_back("changed");
            positions.push_back(position);
        });
        QObject::connect(slider, &Slider::released, [this] { events.push_back("released"); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    /// A point on the track's centre line, `dx` pixels right of its left end.
    QPoint onTrack(int dx) const {
        const QRectF track = slider->trackRect();
        return QPoint(int(track.left()) + dx, int(track.center().y()));
    }
    /// What a pointer at widget x means, by the track's geometry.
    double expectedAt(int x) const {
        const QRectF track = slider->trackRect();
        return 2 + (x - track.left()) / track.width() * (64 - 2);
    }

    std::unique_ptr<QWidget> window;
    Slider* slider = nullptr;
    std::vector<std::string> events;
    std::vector<double> positions;
};

TEST_F(SliderTest, ATapOnTheTrackReportsThePositionOnceThenReleasesOnce) {
    const QPoint tap = onTrack(70);
    QTest::mouseClick(slider, Qt::LeftButton, {}, tap);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "released"}));
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_DOUBLE_EQ(positions[0], expectedAt(tap.x()));
}

TEST_F(SliderTest, ADragReportsEveryStepThenReleasesOnce) {
    const QPointF before = slider->thumbCentre();
    QTest::mousePress(slider, Qt::LeftButton, {}, onTrack(20));
    QTest::mouseMove(slider, onTrack(60));
    QTest::mouseMove(slider, onTrack(150));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, onTrack(150));

    EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed", "changed", "released"}));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_DOUBLE_EQ(positions[0], expectedAt(onTrack(20).x()));
    EXPECT_DOUBLE_EQ(positions[1], expectedAt(onTrack(60).x()));
    EXPECT_DOUBLE_EQ(positions[2], expectedAt(onTrack(150).x()));
    // The slider keeps no position: until the owner presents the new value, the thumb stays.
    EXPECT_EQ(slider->thumbCentre(), before);
    slider->present(slider->labelText(), QStringLiteral("40 px"), positions.back(), 2, 64);
    EXPECT_NEAR(slider->thumbCentre().x(), onTrack(150).x(), 1e-9);
}

// Beyond the ends the positions are the range's ends exactly, so the
// settings behind them reach their limits (a black point of 254/255, say).
TEST_F(SliderTest, ADragPastTheEndsGivesTheEndsExactly) {
    QTest::mousePress(slider, Qt::LeftButton, {}, onTrack(150));
    QTest::mouseMove(slider, QPoint(-40, onTrack(0).y()));
    QTest::mouseMove(slider, QPoint(-50, onTrack(0).y()));
    QTest::mouseMove(slider, QPoint(slider->width() + 40, onTrack(0).y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 40, onTrack(0).y()));

    // The second move past the left end repeats the same position and is not reported again.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[1], 2.0);
    EXPECT_EQ(positions[2], 64.0);
    EXPECT_EQ(events.back(), "released");
}

TEST_F(SliderTest, APressOnTheTextRowIsNotATap) {
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(150, 4));
    EXPECT_TRUE(events.empty());
}

// 70 px on the 2..64 search radius: the thumb stands at the right end, the
// text still says what was stored.
TEST_F(SliderTest, AValueOutsideTheRangeShowsTheThumbAtTheNearerEnd) {
    const QRectF track = slider->trackRect();
    const int centreY = int(track.center().y());
    const QRgb amber = theme::accent;

    slider->present(QStringLiteral("Search radius"), QStringLiteral("70 px"), 70, 2, 64);
    EXPECT_EQ(slider->valueText(), "70 px");
    EXPECT_EQ(slider->thumbCentre(), QPointF(track.right(), track.center().y()));
    QImage image = rendered(*slider);
    // The active (amber) part then spans the whole track.
    EXPECT_EQ(image.pixel(int(track.left() + track.width() / 2), centreY), amber);
    EXPECT_EQ(image.pixel(int(track.right()), centreY), amber);
    keepOnFailure(image, QStringLiteral("slider-above-range"));

    slider->present(QStringLiteral("Search radius"), QStringLiteral("-5 px"), -5, 2, 64);
    EXPECT_EQ(slider->thumbCentre(), QPointF(track.left(), track.center().y()));
    image = rendered(*slider);
    EXPECT_EQ(image.pixel(int(track.left() + track.width() / 2), centreY), theme::divider);
    keepOnFailure(image, QStringLiteral("slider-below-range"));
}

// Each press is a step; the key's release ends the interaction.
TEST_F(SliderTest, KeysStepFromTheShownValueAndTheirReleaseReleases) {
    struct Case {
        Qt::Key key;
        double shown;
        double expected;
    };
    // The range is 2..64: an arrow steps 0.62, a page 6.2, and no step leaves the range.
    const Case cases[] = {
        {Qt::Key_Right, 23, 23 + 0.62}, {Qt::Key_Up, 23, 23 + 0.62},     {Qt::Key_Left, 23, 23 - 0.62},
        {Qt::Key_Down, 23, 23 - 0.62},  {Qt::Key_PageUp, 23, 23 + 6.2},  {Qt::Key_PageDown, 23, 23 - 6.2},
        {Qt::Key_Home, 23, 2},          {Qt::Key_End, 23, 64},           {Qt::Key_PageUp, 62, 64},
        {Qt::Key_Left, 2.3, 2},         {Qt::Key_Right, 70, 64},         {Qt::Key_Left, 70, 64 - 0.62},
    };
    slider->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QKeySequence(c.key).toString().toStdString() << " from " << c.shown);
        slider->present(slider->labelText(), QString::number(c.shown), c.shown, 2, 64);
        events.clear();
        positions.clear();
        QTest::keyPress(slider, c.key);
        EXPECT_EQ(events, (std::vector<std::string>{"changed"}));
        QTest::keyRelease(slider, c.key);
        EXPECT_EQ(events, (std::vector<std::string>{"changed", "released"}));
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_DOUBLE_EQ(positions[0], c.expected);
    }
}

// A held key repeats press and release pairs: every press steps (from what
// the owner presented meanwhile), and only the last release is a release.
TEST_F(SliderTest, AHeldKeyStepsOnEveryRepeatAndReleasesOnce) {
    slider->setFocus();
    QObject::connect(slider, &Slider::changed, [this](double position) {
        slider->present(slider->labelText(), QString::number(position), position, 2, 64);
    });
    const auto send = [this](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "released"), 0);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed", "changed", "changed", "released"}));
    EXPECT_DOUBLE_EQ(positions.back(), 23 + 4 * 0.62);
}

TEST_F(SliderTest, TheWheelIsLeftToTheScrollingPanel) {
    QWheelEvent wheel(QPointF(onTrack(50)), QPointF(slider->mapToGlobal(onTrack(50))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace corvane::test
