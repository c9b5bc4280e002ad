// SVG and SVGZ, which Qt's plugin would render: refused, since a drawing has
// no pixels of its own, and rendering one has no bound in time (nested
// references) or size.

#include "codec/formats/image_format.h"

namespace corvane {

ImageFormat svgFormat() {
    ImageFormat format;
    format.name = QStringLiteral("SVG");
    format.extensions = {QStringLiteral("svg"), QStringLiteral("svgz")};
    format.qtFormat = "svg";
    format.qtAliases = {"svgz"};
    format.refusal = QStringLiteral("vector images are not supported; export a raster image");
    format.unlisted = true;
    return format;
}

}  // namespace corvane
