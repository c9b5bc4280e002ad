#pragma once

#include "plane.h"

#include <QString>

namespace corvane::examples {

// Values in [0, 1], quantised once to 8 bits. Grey is written as an 8-bit greyscale PNG.
bool writeGreyPng(const Plane& plane, const QString& path);

// Written as an 8-bit RGB PNG without alpha.
bool writeRgbPng(const ColourPlane& plane, const QString& path);

}  // namespace corvane::examples
