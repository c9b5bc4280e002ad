#pragma once

#include "ui/stage/view3d/mesh.h"

#include <QImage>
#include <QString>

#include <array>

namespace corvane::stage {

/// How the material is looked at in the 3D view, chosen on the view's own
/// bar: the shape, how often the texture repeats on it, the height map's
/// displacement, the cavity map on the diffuse light, and a metalness for
/// the whole surface.
struct View3DLook {
    Shape shape = Shape::sphere;
    int repeat = 1;  ///< 1, 2 or 4 copies per side
    bool displace = false;
    double displacement = 0.5;  ///< 0–1; 1 lifts white 0.2 of the sphere's radius above black
    bool cavity = false;
    double metalness = 0;  ///< 0–1

    bool operator==(const View3DLook&) const = default;
};

/// What the 3D view shows at a rebuild: the state's images (null when not
/// baked; shared with the page state), how the normal map was baked, and the look.
struct View3DInputs {
    QImage colour;  ///< the source
    QImage normal;
    QImage roughness;
    QImage occlusion;
    QImage cavity;
    QImage height;
    bool directXGreen = false;  ///< the normal map's green points down the image
    View3DLook look;
};

/// The texture units of the 3D shader, in order.
enum class MaterialMap { baseColour, normal, roughness, occlusion, cavity, height };
inline constexpr int kMaterialMapCount = 6;

/// The images the shader samples, in MaterialMap order, with neutral stand-ins
/// for what is missing: a flat normal, roughness 0.5, no occlusion, no cavity,
/// mid-height (no displacement), and a neutral grey base colour in place of
/// a grey source, which holds heights rather than colours.
std::array<QImage, kMaterialMapCount> materialImages(const View3DInputs& inputs);

/// One 1 × 1 stand-in per map, made once, so a stand-in is never uploaded twice.
const QImage& standIn(MaterialMap map);

/// Whether an image is grey (red, green and blue equal) over a grid of its pixels.
bool looksGrey(const QImage& image);

/// "Bake normal, roughness and AO for the full material" with the maps the
/// look needs and the state lacks (normal, roughness, AO, then height and
/// cavity when the look uses them); empty when none is missing.
QString missingMapsText(const View3DInputs& inputs);

}  // namespace corvane::stage
