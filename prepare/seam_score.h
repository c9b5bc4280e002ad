#pragma once

#include "pipeline/source_settings.h"
#include "prepare/source_planes.h"

#include <vector>

namespace corvane {

/// How visible the wrap seams of a picture are: the gradient energy across
/// its wrap borders over the median gradient energy across its inner lines.
/// The energy of a line between two neighbouring columns (or rows) is the
/// mean of the squared luma differences across it; the score is
/// (wrap column line + wrap row line) / (median column line + median row
/// line). 1 is a seam no one can find; an image cropped off its period
/// scores well above 3. A picture without any detail scores 1; one narrower
/// or lower than 2 pixels too.
double seamScore(const std::vector<float>& luma, int width, int height);

/// The same of a source's planes.
double seamScore(const SourcePlanes& planes);

}  // namespace corvane
