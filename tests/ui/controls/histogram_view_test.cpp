#include "tests/ui/controls/widget_probe.h"

#include "ui/controls/histogram_view.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace corvane::test {
namespace {

struct BarsCase {
    const char* name;
    std::vector<int> bins;
    double width;
    double height;
    std::vector<QRectF> bars;
};

TEST(HistogramBars, StandOnTheBottomEdgeInSlotsOfWidthOverN) {
    const BarsCase cases[] = {
        // s = 25, b = 24.5; 0 → no height at the bottom, 100 → the full height.
        {"four slots", {0, 50, 100, 25}, 100, 40,
         {{0, 40, 24.5, 0}, {25, 20, 24.5, 20}, {50, 0, 24.5, 40}, {75, 30, 24.5, 10}}},
        // s = 1.5 < 1.7: bars keep 1.2 px instead of 1.0.
        {"narrow slots keep 1.2 px", {100, 100}, 3, 10, {{0, 0, 1.2, 10}, {1.5, 0, 1.2, 10}}},
        // s = 1 < 1.2: each bar reaches into the next slot.
        {"narrower slots overlap", {100, 50, 20}, 3, 10, {{0, 0, 1.2, 10}, {1, 5, 1.2, 5}, {2, 8, 1.2, 2}}},
        {"no bins", {}, 256, 54, {}},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(histogramBars(c.bins, c.width, c.height), c.bars);
    }
}

// The panel's box: 64 bins in a few hundred pixels, or squeezed below 1.2 px a slot.
TEST(HistogramBars, SixtyFourBinsFillTheWidthSlotBySlot) {
    std::array<int, 64> bins{};
    bins.fill(100);
    for (const double width : {288.0, 100.0, 64.0}) {
        SCOPED_TRACE(width);
        const std::vector<QRectF> bars = histogramBars(bins, width, 54);
        ASSERT_EQ(bars.size(), 64u);
        const double slot = width / 64;
        EXPECT_DOUBLE_EQ(bars[63].left(), 63 * slot);
        EXPECT_DOUBLE_EQ(bars[0].width(), std::max(slot - 0.5, 1.2));
        EXPECT_EQ(bars[63].right() > width, slot < 1.2);
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

std::shared_ptr<std::array<int, 64>> binsWithOneFullBar() {
    auto bins = std::make_shared<std::array<int, 64>>();
    bins->fill(0);
    (*bins)[0] = 100;
    return bins;
}

// The page rebuilds the panel on every step of a drag with the same
// histogram: that must cost no repaint. A new source brings a new array,
// which repaints even when its bins are the same.
TEST(HistogramView, RepaintsForANewArrayOnlyNotForTheSameOne) {
    HistogramView view;
    view.setFixedSize(256, 54);
    const Histogram first = binsWithOneFullBar();
    view.present(first);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PaintCounter counter;
    view.installEventFilter(&counter);
    QTest::qWait(20);
    counter.paints = 0;
    const int requests = view.repaintRequests();

    view.present(first);
    QTest::qWait(50);
    EXPECT_EQ(view.repaintRequests(), requests);
    EXPECT_EQ(counter.paints, 0);

    const Histogram equalContents = binsWithOneFullBar();
    view.present(equalContents);
    EXPECT_EQ(view.repaintRequests(), requests + 1);
    EXPECT_EQ(view.bins(), equalContents);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
}

TEST(HistogramView, PaintsOnlyTheBars) {
    HistogramView view;
    view.setFixedSize(256, 54);
    view.present(binsWithOneFullBar());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QImage image = rendered(view);
    const QRgb bar = 0xFF8BA8D6;
    // Bin 0 fills its slot (4 px, bar 3.5 px) from top to bottom; the empty bins draw nothing.
    EXPECT_EQ(image.pixel(1, 0), bar);
    EXPECT_EQ(image.pixel(1, 53), bar);
    EXPECT_EQ(countPixels(image, QRect(4, 0, 252, 54), bar), 0);
    keepOnFailure(image, QStringLiteral("histogram"));
}

}  // namespace
}  // namespace corvane::test
