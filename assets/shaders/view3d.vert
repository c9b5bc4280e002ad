#version 330 core
// 3D view, vertex stage: places the shape's vertices, lifted along their
// normals by the height map when displacement is on, and hands the surface
// frame to the fragment stage.
//
// Attributes (object space = world space; the camera turns, the shape does not):
//   0 position   shape units; the sphere has radius 1
//   1 normal     unit, outward
//   2 tangent    xyz: unit, along which u grows; w: +1, or -1 where the
//                texture is mirrored (bitangent = w * cross(normal, tangent),
//                pointing to the image's top)
//   3 uv         u right, v down from the image's top row; 0..1 over one copy
//   4 lift       share of the displacement: 1 inside a face, 0 at an edge
//                another face meets (a cube's edges, a cylinder's rims), so
//                the faces stay joined there
//
// Uniforms:
//   viewProjection  world to clip space
//   uvScale         copies of the texture per unit of uv (the view's repeat)
//   heightMap       grey, white high; sampled at mip level heightLevel, which
//                   matches the mesh's spacing so vertices do not alias
//   heightLevel     that level
//   displacement    shape units from black to white; 0 when off. Mid-grey
//                   stays on the surface, so the shape keeps its size.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 tangent;
layout(location = 3) in vec2 uv;
layout(location = 4) in float lift;

uniform mat4 viewProjection;
uniform vec2 uvScale;
uniform sampler2D heightMap;
uniform float heightLevel;
uniform float displacement;

out vec3 worldPosition;
out vec3 worldNormal;
out vec4 worldTangent;
out vec2 texCoord;

void main() {
    texCoord = uv * uvScale;
    vec3 lifted = position;
    if (displacement > 0.0) lifted += normal * (textureLod(heightMap, texCoord, heightLevel).r - 0.5) * displacement * lift;
    worldPosition = lifted;
    worldNormal = normal;
    worldTangent = tangent;
    gl_Position = viewProjection * vec4(lifted, 1.0);
}
