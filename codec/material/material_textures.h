#pragma once

// What a material file describes: which files of the set beside it hold
// which part of the surface. Written by gltf_material and usd_material; the
// set's own names come from the naming (pipeline/naming_presets.h).

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace corvane {

/// The textures of one material, each a file name in the material's own
/// folder, empty where the set has no such file (the material then leaves
/// that part out rather than fake it).
struct MaterialTextures {
    QString name;          ///< the material's name: the source's file stem
    QString baseColour;    ///< sRGB colour, alpha as opacity
    QString normalOpenGL;  ///< tangent-space normals, green up (OpenGL style)
    QString orm;           ///< R occlusion, G roughness, B metalness
    QString occlusion;     ///< grey, white open
    QString roughness;     ///< grey, white rough
    QString height;        ///< grey, white high
    double metalness = 0;  ///< where no texture holds it
};

/// The text a material file stores under `keyword` (the provenance), read
/// back from the file's bytes: a glTF's asset.extras entry, a USD layer's
/// customLayerData string. Nothing for other bytes, or when there is none.
std::optional<QByteArray> materialFileText(const QByteArray& bytes, const std::string& keyword);

/// Whether `head`, a file's first bytes, starts a material file of ours.
bool looksLikeMaterialFile(const QByteArray& head);

}  // namespace corvane
