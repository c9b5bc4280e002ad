#pragma once

#include "pipeline/shared_array.h"

#include <string_view>

namespace corvane {

/// True when a file's name holds a word that names a normal map ("normal",
/// "nrm", "nor", "norm", in any case), words being split at anything but a
/// letter and where a small letter meets a capital ("rock_Nrm.png",
/// "brickNormalGL.tga").
bool nameSaysNormalMap(std::string_view fileName);

/// True when a file's name holds "dx" as a word, split as nameSaysNormalMap
/// splits ("rock_nrm_DX.png"), or "directx" in any case anywhere: a normal
/// map's green then most likely points down.
bool nameSaysDirectX(std::string_view fileName);

/// True when the pixels read as a tangent-space normal map: vectors of about
/// unit length (2c/255 − 1 per channel), blue near its top (mean z at least
/// 0.75) and red and green centred on 128 (means within 0.1 of 0). Looks at
/// about 65,536 pixels spread over the image; an empty image is none.
bool pixelsLookLikeNormalMap(ByteView rgba, int width, int height);

}  // namespace corvane
