/*
 * Chooses the six images the 3D shader samples and words the hint about maps still to be baked.
 * materialImages() passes a given image through and fills a gap from standIn(); the colour image
 * must also get past looksGrey(), since a grey one is replaced like a missing one.
 */
#include "ui/stage/view3d/view3d_inputs.h"

#include <QStringList>

namespace corvane::stage {

namespace {

QImage filled(QRgb colour) {
    QImage image(1, 1, QImage::Format_RGBA8888);
    image.setPixel(0, 0, colour);
    return image;
}

}  // namespace

// The list follows MaterialMap's order, because the enum value is the index. It is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const QImage& standIn(MaterialMap map) {
    // sRGB 128 for the base colour: a mid grey that leaves highlights and shadows room.
    static const std::array<QImage, kMaterialMapCount> standIns{
        filled(qRgb(128, 128, 128)), filled(qRgb(128, 128, 255)), filled(qRgb(128, 128, 128)),
        filled(qRgb(255, 255, 255)), filled(qRgb(128, 128, 128)), filled(qRgb(128, 128, 128)),
    };
    return standIns[static_cast<std::size_t>(map)];
}

bool looksGrey(const QImage& image) {
    if (image.isNull()) return false;
    // A 64 × 64 grid decides in microseconds where a full scan of a 4096² source takes a frame or more.
    constexpr int kGrid = 64;
    for (int j = 0; j < kGrid; ++j) {
        // Takes the middle of each grid cell: with 4096 rows, j = 0 gives 32 and j = 63 gives
        // 4064. The result stays below the height even for one row, where each j gives 0.
        const int y = (2 * j + 1) * image.height() / (2 * kGrid);
        for (int i = 0; i < kGrid; ++i) {
            const QRgb pixel = image.pixel((2 * i + 1) * image.width() / (2 * kGrid), y);
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) return false;
        }
    }
    return true;
}

std::array<QImage, kMaterialMapCount> materialImages(const View3DInputs& inputs) {
    const auto orStandIn = [](const QImage& image, MaterialMap map) { return image.isNull() ? standIn(map) : image; };
    const QImage colour = looksGrey(inputs.colour) ? QImage() : inputs.colour;
    return {orStandIn(colour, MaterialMap::baseColour),     orStandIn(inputs.normal, MaterialMap::normal),
            orStandIn(inputs.roughness, MaterialMap::roughness), orStandIn(inputs.occlusion, MaterialMap::occlusion),
            orStandIn(inputs.cavity, MaterialMap::cavity),   orStandIn(inputs.height, MaterialMap::height)};
}

QString missingMapsText(const View3DInputs& inputs) {
    QStringList missing;
    if (inputs.normal.isNull()) missing << QStringLiteral("normal");
    if (inputs.roughness.isNull()) missing << QStringLiteral("roughness");
    if (inputs.occlusion.isNull()) missing << QStringLiteral("AO");
    if (inputs.look.displace && inputs.height.isNull()) missing << QStringLiteral("height");
    if (inputs.look.cavity && inputs.cavity.isNull()) missing << QStringLiteral("cavity");
    if (missing.isEmpty()) return {};
    // With normal, roughness and AO missing, AO is taken off and the others joined before it,
    // giving "normal, roughness and AO"; a single name stays as it is.
    QString names = missing.takeLast();
    if (!missing.isEmpty()) names = missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + names;
    return QStringLiteral("Bake ") + names + QStringLiteral(" for the full material");
}

}  // namespace corvane::stage
