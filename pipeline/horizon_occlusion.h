#pragma once

// Reference-quality occlusion: exact horizons along the lines of 64 azimuths.
//
// The azimuths are directions (dx, dy) of small whole components with no
// common factor (horizon_lines.h lists them), so that every line of an azimuth runs through pixel
// centres: each pixel looks along its own line, never along a neighbour's.
// A line is sampled once per unit of its major axis (x or y), between pixel
// centres as the linear blend of the two pixels it passes between. Along a
// line, a sweep keeps the upper convex hull of the profile seen so far,
// which gives each pixel the steepest rise within the search radius exactly,
// in time linear in the samples (times a logarithm of the radius for the
// part of the window behind the current block). The azimuths are weighted
// by the angles between them.
//
// The set of lines is its own quarter turn, so a texture and its turned copy
// get the same map turned, but for the order of a sum.

#include "pipeline/map_settings.h"
#include "pipeline/shared_array.h"

namespace corvane {

/// What one horizon pass gives each pixel.
struct Horizons {
    /// The cosine-weighted occluded fraction of the sky, the weighted mean over
    /// the azimuths of the horizon's squared sine; 0 for an open pixel.
    Field occluded;
    /// When asked for: per pixel three values, the mean unoccluded direction
    /// (cosine-weighted) as a unit vector in image axes (x right, y down, z
    /// out of the texture). Empty otherwise.
    Field bent;
};

/// The horizon pass of reference quality. Reads searchRadius (the reach,
/// at most twice the texture's longer side, so the work stays bounded),
/// heightStrength (with searchRadius the height scale K, as the specified
/// search has it) and seamless (wrap, or clamp to the border pixel).
Horizons horizons(const Field& field, int width, int height, const MapSettings& settings, bool withBentNormals);

/// 1 − occluded × aoIntensity, clamped to [0, 1].
Field occlusionFromHorizons(const Field& occluded, double aoIntensity);

/// A bent-normal field as RGBA8 in the normal map's encoding: each
/// component v as (v × 0.5 + 0.5) × 255, green towards the top of the image
/// (OpenGL style) or, with directXGreen, towards its bottom.
Bytes bentNormalBytes(const Field& bent, bool directXGreen);

}  // namespace corvane
