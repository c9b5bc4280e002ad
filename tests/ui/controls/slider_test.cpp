#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/slider.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QTest>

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

TEST_F(SliderTest, ArrowKeysStepByOnePercentOfTheRangeAndRelease) {
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "released", "changed", "released"}));
    ASSERT_EQ(positions.size(), 2u);
    // Both start from the shown value: without a new present the slider has not moved.
    EXPECT_DOUBLE_EQ(positions[0], 23 + 0.62);
    EXPECT_DOUBLE_EQ(positions[1], 23 - 0.62);

    // Steps start from where the thumb stands and stay in the range.
    positions.clear();
    slider->present(slider->labelText(), QStringLiteral("70 px"), 70, 2, 64);
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Left);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0], 64.0);
    EXPECT_DOUBLE_EQ(positions[1], 64 - 0.62);
}

}  // namespace
}  // namespace corvane::test
