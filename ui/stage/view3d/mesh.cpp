#include "ui/stage/view3d/mesh.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::stage {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A face's frame seen from outside: where it lies, the image's right and the image's top.
struct Frame {
    QVector3D normal;
    QVector3D right;
    QVector3D up;
};

MeshVertex vertex(QVector3D position, QVector3D normal, QVector3D tangent, float u, float v, float lift = 1.0f) {
    return {{position.x(), position.y(), position.z()}, {normal.x(), normal.y(), normal.z()}, {tangent.x(), tangent.y(), tangent.z(), 1.0f}, {u, v}, lift};
}

// The share of the displacement at `distance` (as a fraction of the face)
// from an edge shared with another face: none at the edge, all of it past a
// narrow band, smoothly between, so the edge stays a clean line.
float liftFromEdge(float distance) {
    constexpr float kBand = 0.05f;
    const float x = std::clamp(distance / kBand, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Triangles over a grid of (columns + 1) × (rows + 1) vertices added from
// `first` on, row after row, columns going right and rows going down as
// seen from outside: counter-clockwise from there.
void addGridTriangles(Mesh& mesh, std::uint32_t first, int columns, int rows) {
    const auto at = [&](int column, int row) { return first + static_cast<std::uint32_t>(row * (columns + 1) + column); };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            mesh.indices.insert(mesh.indices.end(), {at(column, row), at(column, row + 1), at(column + 1, row)});
            mesh.indices.insert(mesh.indices.end(), {at(column + 1, row), at(column, row + 1), at(column + 1, row + 1)});
        }
    }
}

// A flat square face of half-size `half`, texture once over it; its
// displacement falls to nothing at its edges when other faces meet them there.
void addFace(Mesh& mesh, const Frame& frame, float half, int cuts, bool sharedEdges) {
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int row = 0; row <= cuts; ++row) {
        const float t = static_cast<float>(row) / cuts;
        for (int column = 0; column <= cuts; ++column) {
            const float s = static_cast<float>(column) / cuts;
            const QVector3D position = half * (frame.normal + (2 * s - 1) * frame.right + (1 - 2 * t) * frame.up);
            const float lift = sharedEdges ? liftFromEdge(std::min({s, 1 - s, t, 1 - t})) : 1.0f;
            mesh.vertices.push_back(vertex(position, frame.normal, frame.right, s, t, lift));
        }
    }
    addGridTriangles(mesh, first, cuts, cuts);
}

// A flat disc, texture once across its diameter. Rings from the centre out,
// each cut `around` times; the centre's ring is one point repeated.
void addDisc(Mesh& mesh, const Frame& frame, QVector3D centre, float radius, int rings, int around) {
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int ring = 0; ring <= rings; ++ring) {
        const float rho = radius * static_cast<float>(ring) / rings;
        for (int i = 0; i <= around; ++i) {
            const float angle = 2 * kPi * static_cast<float>(i) / around;
            const float a = rho * std::cos(angle), b = rho * std::sin(angle);
            // The rim meets the cylinder's side: no displacement there.
            mesh.vertices.push_back(vertex(centre + a * frame.right + b * frame.up, frame.normal, frame.right,
                                           (a + radius) / (2 * radius), (radius - b) / (2 * radius),
                                           liftFromEdge(0.5f * (1 - static_cast<float>(ring) / rings))));
        }
    }
    const auto at = [&](int ring, int i) { return first + static_cast<std::uint32_t>(ring * (around + 1) + i); };
    for (int ring = 0; ring < rings; ++ring) {
        for (int i = 0; i < around; ++i) {
            mesh.indices.insert(mesh.indices.end(), {at(ring, i), at(ring + 1, i), at(ring + 1, i + 1)});
            if (ring > 0) mesh.indices.insert(mesh.indices.end(), {at(ring, i), at(ring + 1, i + 1), at(ring, i + 1)});
        }
    }
}

// Round the y axis: the seam at the back, u growing to the right seen from the front.
QVector3D aroundY(float angle) { return {-std::sin(angle), 0, -std::cos(angle)}; }
QVector3D tangentAroundY(float angle) { return {-std::cos(angle), 0, std::sin(angle)}; }

Mesh sphere(const Cuts& cuts) {
    Mesh mesh;
    for (int row = 0; row <= cuts.along; ++row) {
        const float t = static_cast<float>(row) / cuts.along;
        const float polar = kPi * t;
        for (int column = 0; column <= cuts.around; ++column) {
            const float s = static_cast<float>(column) / cuts.around;
            const float angle = 2 * kPi * s;
            const QVector3D normal = std::sin(polar) * aroundY(angle) + QVector3D(0, std::cos(polar), 0);
            mesh.vertices.push_back(vertex(normal, normal, tangentAroundY(angle), 2 * s, t));
        }
    }
    addGridTriangles(mesh, 0, cuts.around, cuts.along);
    return mesh;
}

Mesh cylinder(const Cuts& cuts) {
    constexpr float radius = 0.75f, half = 0.75f;
    Mesh mesh;
    const int rows = cuts.along * 3 / 4;
    for (int row = 0; row <= rows; ++row) {
        const float t = static_cast<float>(row) / rows;
        for (int column = 0; column <= cuts.around; ++column) {
            const float s = static_cast<float>(column) / cuts.around;
            const float angle = 2 * kPi * s;
            const QVector3D normal = aroundY(angle);
            mesh.vertices.push_back(vertex(radius * normal + QVector3D(0, half * (1 - 2 * t), 0), normal, tangentAroundY(angle), 3 * s, t,
                                           liftFromEdge(std::min(t, 1 - t))));
        }
    }
    addGridTriangles(mesh, 0, cuts.around, rows);
    const int rings = std::max(1, cuts.along / 4);
    addDisc(mesh, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {0, half, 0}, radius, rings, cuts.around);
    addDisc(mesh, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, -half, 0}, radius, rings, cuts.around);
    return mesh;
}

Mesh cube(const Cuts& cuts) {
    // Each face on its own vertices, so its edges stay sharp; every face is
    // seen the right way up from outside (the top with the image's top at the back).
    const Frame faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    Mesh mesh;
    for (const Frame& face : faces) addFace(mesh, face, 0.62f, std::max(1, cuts.flat / 2), true);
    return mesh;
}

Mesh plane(const Cuts& cuts) {
    Mesh mesh;
    addFace(mesh, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 1.0f, cuts.flat, false);
    // addFace puts the face one half-size out along its normal; the plane lies through the origin.
    for (MeshVertex& v : mesh.vertices) v.position[2] = 0;
    return mesh;
}

}  // namespace

std::string_view shapeLabel(Shape shape) {
    switch (shape) {
        case Shape::sphere: return "Sphere";
        case Shape::plane: return "Plane";
        case Shape::cube: return "Cube";
        case Shape::cylinder: return "Cylinder";
    }
    return {};
}

Mesh makeMesh(Shape shape, const Cuts& cuts) {
    switch (shape) {
        case Shape::sphere: return sphere(cuts);
        case Shape::plane: return plane(cuts);
        case Shape::cube: return cube(cuts);
        case Shape::cylinder: return cylinder(cuts);
    }
    return {};
}

}  // namespace corvane::stage
