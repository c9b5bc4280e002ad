#pragma once

#include "codec/formats/image_format.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

/// Every format a source may have on this system, in the order help texts
/// list them: the common texture formats first. A Qt format whose plugin is
/// not installed is left out; vector and animation formats that the codec
/// refuses (SVG, MNG) are never listed.
const std::vector<ImageFormat>& readableImageFormats();

/// The extensions of readableImageFormats(), in the same order, each once.
QStringList readableImageExtensions();

/// "PNG, JPEG, TGA, …": the format names for a help text, in list order.
QString readableImageFormatNames();

}  // namespace corvane
