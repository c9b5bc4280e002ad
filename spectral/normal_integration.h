#pragma once

// The height of a surface from its normals, by least squares in 64-bit floats.

#include "pipeline/normal_surface.h"

#include <vector>

namespace corvane {

/// How the integration treats the image's edges.
enum class IntegrationEdges {
    /// The surface repeats (a tiling texture): Frankot–Chellappa, the exact
    /// least-squares height in the Fourier domain.
    wrap,
    /// The edges are free: the least-squares height over the rectangle alone
    /// (a Poisson equation with Neumann edges, solved by cosine transforms),
    /// so that a tilted plane comes back as that plane.
    free,
};

/// Heights in pixel widths, mean 0, width × height doubles from the top row,
/// whose slopes best match the normals' (∂z/∂x = −x/z, ∂z/∂y down the image
/// = y/z for OpenGL vectors).
std::vector<double> heightsFromNormals(const SurfaceNormals& normals, IntegrationEdges edges);

/// `heights` scaled to 0..1 by their own range, which is kept; a flat surface is 0.5.
IntegratedHeight scaledHeight(const std::vector<double>& heights);

}  // namespace corvane
