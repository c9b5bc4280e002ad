#version 330 core
// Lit preview: the material under one point light above the canvas.
//
// Float slots (u[i]):
//   0, 1  canvas width and height, in preview pixels
//   2, 3  light position on the canvas, in preview pixels (x right, y down)
//   4     light height above the canvas, in preview pixels
//   5     specular exponent (shininess)
//   6     ambient light level, darkened by the occlusion map
//   7     relief strength: how steep one unit of height is
//   8     specular strength
//   9     exposure: a final gain on the lit colour
// Samplers: colourImage (albedo), reliefImage (a grey height map, or a
// tangent-space normal map), occlusionImage (white = exposed).

uniform float u[10];
uniform sampler2D colourImage;
uniform sampler2D reliefImage;
uniform sampler2D occlusionImage;

in vec2 uv;
out vec4 fragColour;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// A grey texel is read as height; a coloured one as an encoded normal.
bool looksGrey(vec3 c) { return abs(c.r - c.g) < 0.004 && abs(c.g - c.b) < 0.004; }

vec3 surfaceNormal(vec2 at) {
    vec3 texel = texture(reliefImage, at).rgb;
    if (!looksGrey(texel)) {
        vec3 n = texel * 2.0 - 1.0;
        return normalize(vec3(n.x, -n.y, max(n.z, 0.05)));  // OpenGL Y+ up; the canvas's y runs down
    }
    vec2 step = 1.0 / vec2(textureSize(reliefImage, 0));
    float left = luma(texture(reliefImage, at - vec2(step.x, 0.0)).rgb);
    float right = luma(texture(reliefImage, at + vec2(step.x, 0.0)).rgb);
    float up = luma(texture(reliefImage, at - vec2(0.0, step.y)).rgb);
    float down = luma(texture(reliefImage, at + vec2(0.0, step.y)).rgb);
    vec2 slope = vec2(right - left, down - up) * u[7];
    return normalize(vec3(-slope, 1.0));
}

void main() {
    vec2 canvas = vec2(u[0], u[1]);
    vec2 pixel = uv * canvas;
    vec3 albedo = texture(colourImage, uv).rgb;
    vec3 n = surfaceNormal(uv);

    // Canvas space: x right, y down, z towards the viewer.
    vec3 toLight = vec3(u[2] - pixel.x, u[3] - pixel.y, u[4]);
    float distance = length(toLight);
    vec3 l = toLight / distance;
    vec3 v = vec3(0.0, 0.0, 1.0);
    vec3 h = normalize(l + v);

    float falloff = 1.0 / (1.0 + (distance / (2.0 * u[4])) * (distance / (2.0 * u[4])));
    float diffuse = max(dot(n, l), 0.0) * falloff;
    float specular = pow(max(dot(n, h), 0.0), u[5]) * u[8] * falloff;
    float occlusion = texture(occlusionImage, uv).r;

    vec3 lit = albedo * (u[6] * occlusion + diffuse) + vec3(specular);
    fragColour = vec4(clamp(lit * u[9], 0.0, 1.0), 1.0);
}
