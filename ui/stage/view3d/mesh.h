#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::stage {

/// The shapes the 3D view shows the material on, in the chooser's order.
enum class Shape { sphere, plane, cube, cylinder };
inline constexpr std::array kAllShapes{Shape::sphere, Shape::plane, Shape::cube, Shape::cylinder};

/// The chooser's text for a shape: "Sphere", "Plane", "Cube", "Cylinder".
std::string_view shapeLabel(Shape shape);

/// One vertex: where it is, which way the surface faces, the tangent along
/// which u grows (w: +1 when the bitangent toward the image's top is
/// normal × tangent, −1 when mirrored), the texture coordinates (u right,
/// v down from the image's top row, as the texture's rows are stored), and
/// how much of the displacement it takes: 1 inside a face, falling to 0 at
/// an edge where another face meets it (a cube's edges, a cylinder's rims),
/// so the two faces' vertices there stay together instead of lifting apart
/// along their own normals.
struct MeshVertex {
    float position[3];
    float normal[3];
    float tangent[4];
    float uv[2];
    float lift;
};

/// An indexed triangle list, counter-clockwise seen from outside. Every shape
/// fits in the unit sphere's bounds, about the origin, y up, facing +z.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// How finely a shape is cut: cuts round the sphere and the cylinder, from
/// pole to pole (the cylinder's side takes three quarters of that), and
/// across the plane (each face of the cube takes half of that).
struct Cuts {
    int around;
    int along;
    int flat;

    bool operator==(const Cuts&) const = default;
};
/// For a flat surface, where the normal map carries the relief: only round enough.
inline constexpr Cuts kCoarseCuts{96, 48, 1};
/// For displacement by the height map while the camera or the light moves:
/// what a software renderer still turns smoothly at the window's size.
inline constexpr Cuts kMovingCuts{256, 128, 192};
/// For displacement at rest, drawn once the pointer stops: about 150 000
/// triangles, which keeps a redraw (a live preview's step, say) inside a
/// frame of the interface thread on a software renderer (see the 3D view's
/// benchmark for the curve of speed against cuts).
inline constexpr Cuts kFineCuts{384, 192, 224};

/// The shape's mesh. The texture covers it so that its texels are about
/// square: twice round the sphere's equator, three times round the
/// cylinder, once on each face of the plane and the cube; the view's repeat
/// multiplies that.
Mesh makeMesh(Shape shape, const Cuts& cuts);

}  // namespace corvane::stage
