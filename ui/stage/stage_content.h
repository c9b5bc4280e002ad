#pragma once

#include "ui/stage/lit/lit_inputs.h"
#include "ui/stage/view3d/view3d_inputs.h"

#include <QImage>
#include <QString>

namespace corvane::stage {

/// What the stage shows over its checkerboard: a placeholder text, an image
/// (or a 3 × 3 block of its copies) framed by the stage's zoom, perhaps with
/// another left of a divider or the 3D view right of it, or the lit preview
/// or the 3D view filling it.
struct StageContent {
    enum class Kind { text, image, lit, view3d };

    Kind kind = Kind::text;
    QString text;   ///< for text
    QImage image;   ///< for image; shared with the page state
    /// For image: the size it is framed at, when it stands in for a larger
    /// picture (a reduced preview of a map); empty: its own size.
    QSize size;
    /// For image: replaced at every step of a drag, so a stand-in at full
    /// display size beats a smoother picture that comes later.
    bool live = false;
    int copies = 1; ///< for image: per side, 3 in the tiled view
    /// For image, in the split view: the picture left of the divider (the
    /// source beside its map), framed as `image` is.
    QImage splitImage;
    /// For image: the 3D view stands beside it, in the stage's right half,
    /// showing `view3d`, and the image is framed in the left half.
    bool view3dBeside = false;
    LitInputs lit;  ///< for lit
    View3DInputs view3d;  ///< for view3d, and beside an image

    QSize framedSize() const { return size.isEmpty() ? image.size() : size; }
};

}  // namespace corvane::stage
