#pragma once

// A source read as a tangent-space normal map: its vectors, and the height
// integrated from them that every map but the normal map starts from.

#include "pipeline/shared_array.h"
#include "pipeline/source_kind.h"

#include <span>

namespace corvane {

/// Unit vectors, three floats a pixel (x to the right, y up the image, z out
/// of it: the OpenGL convention whatever the source's), rows from the top.
struct SurfaceNormals {
    Field xyz;
    int width = 0;
    int height = 0;
};

/// A height integrated from a normal map.
struct IntegratedHeight {
    Field height;        ///< scaled to 0..1 (0.5 everywhere for a flat surface)
    double range = 0;    ///< max − min before scaling, in pixel widths of height
};

/// The smallest z a decoded vector keeps, so that its slopes −x/z and ±y/z
/// stay finite: a vector lying in the surface (or pointing into it) becomes
/// one this steep, about 87°, a slope of 20 pixels per pixel.
inline constexpr double kLeastNormalZ = 0.05;

/// The vectors of a normal-map source (`kind` normalGl or normalDx; image
/// raises std::invalid_argument). Each channel c is read as 2c − 1 of its
/// full scale after undoing the premultiplication by alpha; a fully
/// transparent pixel, or one whose vector has no length or is not finite,
/// is flat (0, 0, 1). Every vector is renormalised, and z is raised to
/// kLeastNormalZ where it is less (x and y scaled to keep it unit).
/// DirectX's y is mirrored here, so the vectors are always OpenGL's.
SurfaceNormals decodeNormals(ByteView rgba, int width, int height, SourceKind kind);
/// The same from premultiplied RGBA16.
SurfaceNormals decodeNormals(WordView rgba, int width, int height, SourceKind kind);
/// The same from straight (not premultiplied) float RGBA, each channel
/// encoded as 8-bit maps encode it: 0 is −1, 1 is +1.
SurfaceNormals decodeNormals(std::span<const float> rgba, int width, int height, SourceKind kind);

/// The vectors as a normal map's RGBA8, as normalFromHeight writes one:
/// (c × 0.5 + 0.5) × 255 rounded half away from zero, alpha 255; green
/// mirrored for DirectX.
Bytes encodeNormals(const SurfaceNormals& normals, bool directXGreen);

/// What a bake reads of a normal-map source. The integration is the dearest
/// step of any map and the same for every kind, so an implementation makes
/// each height once, when first asked, and keeps it: the answers never
/// change and any thread may ask.
class NormalSurface {
public:
    virtual ~NormalSurface() = default;
    virtual const SurfaceNormals& normals() const = 0;
    /// Integrated with edges that wrap around (a tiling texture) or free ones.
    virtual const IntegratedHeight& height(bool seamless) const = 0;
};

}  // namespace corvane
