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
/// normal × tangent, −1 when mirrored), and the texture coordinates (u right,
/// v down from the image's top row, as the texture's rows are stored).
struct MeshVertex {
    float position[3];
    float normal[3];
    float tangent[4];
    float uv[2];
};

/// An indexed triangle list, counter-clockwise seen from outside. Every shape
/// fits in the unit sphere's bounds, about the origin, y up, facing +z.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// How finely a shape is cut: coarse when the surface is flat and the
/// normal map carries the relief, fine when the height map moves vertices.
enum class Tessellation { coarse, fine };

/// The shape's mesh. The texture covers it so that its texels are about
/// square: twice round the sphere's equator, three times round the
/// cylinder, once on each face of the plane and the cube; the view's repeat
/// multiplies that.
Mesh makeMesh(Shape shape, Tessellation tessellation);

}  // namespace corvane::stage
