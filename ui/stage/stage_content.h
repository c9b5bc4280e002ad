#pragma once

#include "ui/stage/lit_inputs.h"

#include <QImage>
#include <QString>

namespace corvane::stage {

/// What the stage shows over its checkerboard: a placeholder text, an image
/// fitted inside the margin, or the lit preview filling it.
struct StageContent {
    enum class Kind { text, image, lit };

    Kind kind = Kind::text;
    QString text;   ///< for text
    QImage image;   ///< for image; shared with the page state
    LitInputs lit;  ///< for lit
};

}  // namespace corvane::stage
