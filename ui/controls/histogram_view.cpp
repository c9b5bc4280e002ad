#include "ui/controls/histogram_view.h"

#include <QPainter>

#include <algorithm>

namespace corvane {

namespace {

constexpr QRgb kBarColour = 0xFF8BA8D6;
// Bars keep this width however many bins share the box, so narrow slots
// overlap rather than vanish.
constexpr double kMinBarWidth = 1.2;
constexpr double kBarGap = 0.5;

}  // namespace

std::vector<QRectF> histogramBars(std::span<const int> bins, double width, double height) {
    std::vector<QRectF> bars;
    if (bins.empty()) return bars;
    bars.reserve(bins.size());
    const double slot = width / double(bins.size());
    const double barWidth = std::max(slot - kBarGap, kMinBarWidth);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const double barHeight = double(bins[i]) / 100.0 * height;
        bars.emplace_back(double(i) * slot, height - barHeight, barWidth, barHeight);
    }
    return bars;
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistogramView::present(const Histogram& bins) {
    // Identity, not contents: the page makes a new array for each new source,
    // and comparing pointers keeps a rebuild during a drag free.
    if (bins == bins_) return;
    bins_ = bins;
    ++repaintRequests_;
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    if (!bins_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(kBarColour);
    for (const QRectF& bar : histogramBars(*bins_, width(), height())) p.fillRect(bar, colour);
}

}  // namespace corvane
