#pragma once

#include <QPixmap>
#include <QSize>

namespace corvane::stage {

/// The stage's backdrop: its background, the checkerboard clipped to the
/// rounded inner edge, and the outline. It depends on the stage's size
/// alone, so it is drawn once per size and then only blitted.
class CheckerPainter {
public:
    /// The backdrop for a stage of `size` interface pixels at `dpr`; drawn anew only when either changed.
    const QPixmap& backdrop(QSize size, double dpr);

    /// How many times a backdrop was drawn.
    int drawCount() const { return drawCount_; }

private:
    QPixmap backdrop_;
    QSize size_;
    double dpr_ = 0;
    int drawCount_ = 0;
};

}  // namespace corvane::stage
