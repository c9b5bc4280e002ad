#pragma once

#include "pipeline/map_pipeline.h"

#include <QRectF>
#include <QWidget>

#include <span>
#include <vector>

namespace corvane {

/// The bars of a histogram in a W × H rectangle: slot s = W / n, bar width
/// max(s − 0.5, 1.2), bar i from x = i × s, standing on the bottom edge with
/// height v / 100 × H.
std::vector<QRectF> histogramBars(std::span<const int> bins, double width, double height);

/// Draws the source histogram's bars, nothing else. A new histogram is
/// repainted only when it is a different array object from the one shown:
/// rebuilding with the same histogram costs nothing.
class HistogramView : public QWidget {
    Q_OBJECT

public:
    explicit HistogramView(QWidget* parent = nullptr);

    void present(const Histogram& bins);

    const Histogram& bins() const { return bins_; }
    /// How many repaints the view has asked for (tests use it).
    int repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Histogram bins_;
    int repaintRequests_ = 0;
};

}  // namespace corvane
