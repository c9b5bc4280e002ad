#pragma once

// A glTF 2.0 material on a unit plane, as one .gltf file whose textures are
// the maps beside it (by relative URI) and whose mesh is embedded.

#include "codec/material/material_textures.h"
#include "codec/provenance.h"

#include <QByteArray>

namespace corvane {

/// The .gltf file: one scene with one node holding a 1 × 1 plane in the XZ
/// plane facing +Y (the top of the image towards −Z), with normals, tangents
/// and UVs, and one material: baseColorTexture the base colour,
/// normalTexture the OpenGL normal map, occlusionTexture and
/// metallicRoughnessTexture the ORM file (metallicFactor 1: the file's blue
/// holds the metalness), each where `textures` has it. The provenance is in
/// asset.extras under kProvenanceKeyword; asset.generator names the program.
QByteArray gltfMaterial(const MaterialTextures& textures, const Provenance& provenance);

}  // namespace corvane
