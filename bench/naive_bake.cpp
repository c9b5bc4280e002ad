// The naive transcription of a whole corvane-bake run, the yardstick of the
// whole-run figures (bench/cli-figures): the source decoded as corvane-bake
// decodes it, then each of the six kinds baked by the plain scalar
// transcription of the pipeline (tests/reference) on one thread and written
// by libpng's own writer (zlib at its default level, one thread), one map
// after another.
//   corvane_naive_bake -o FOLDER SOURCE
#include "codec/image_decoder.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "tests/reference/reference_pipeline.h"

#include <QCoreApplication>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace corvane;
    QCoreApplication app(argc, argv);
    if (argc != 4 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: corvane_naive_bake -o FOLDER SOURCE\n");
        return 2;
    }
    const std::string folder = argv[2];
    const DecodedImage source = decodeImageFile(QString::fromLocal8Bit(argv[3]));
    const std::vector<std::uint8_t> rgba(source.rgba.view().begin(), source.rgba.view().end());
    for (MapKind kind : kAllMapKinds) {
        const reference::Result result = reference::bakeMap(kind, rgba, source.width, source.height, MapSettings::defaults(kind));
        const std::vector<std::uint8_t> bytes = result.hasRgba ? result.rgba : reference::fieldToGray(result.field);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(source.width);
        image.height = static_cast<png_uint_32>(source.height);
        image.format = PNG_FORMAT_RGBA;
        const std::string path = folder + "/" + std::string(fileStem(kind)) + "-map.png";
        if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
            return 1;
        }
    }
    return 0;
}
