#pragma once

// A USD material (UsdPreviewSurface) on a unit plane, as one text layer
// (.usda) whose textures are the maps beside it.

#include "codec/material/material_textures.h"
#include "codec/provenance.h"

#include <QByteArray>

namespace corvane {

/// The .usda layer, Z up, metres: an Xform (the default prim) holding a
/// 1 × 1 plane facing +Z (the top of the image towards +Y) with UVs as
/// primvars:st, bound to a Material whose UsdPreviewSurface reads
/// diffuseColor from the base colour (sRGB), roughness, occlusion and
/// displacement from their grey maps (raw), normal from the OpenGL normal map
/// (raw, scale 2 and bias −1) and metallic as a constant, each where
/// `textures` has it. The provenance is a customLayerData string under
/// kProvenanceKeyword.
QByteArray usdMaterial(const MaterialTextures& textures, const Provenance& provenance);

}  // namespace corvane
