#version 330 core
// Lit preview: the material under one point light hovering above the canvas.
//
// Placement: every image lies on the canvas at its native size, one texel
// per preview pixel, centred and repeated past its edges. Texels show as
// they are (nearest, never blurred or aliased by scaling), and the repeats
// show how the texture tiles. Maps baked from the source have its size, so
// all three images line up.
// With `tiling` n above 1, an n x n block of the texture is fitted inside the
// canvas less a 24-pixel margin instead (its copies shaped like the colour
// image, every image stretched over each copy), so seams show at a glance;
// the stage shows around it. The light stays a point over the canvas.
//
// Float slots u[i]; lengths in preview pixels:
//   0, 1  canvas width and height
//   2, 3  light position on the canvas (x right, y down)
//   4     light height above the canvas (320); the light's pool has about this radius
//   5     shininess: the Blinn-Phong exponent of the highlight (32)
//   6     ambient light level (0.4); the occlusion image darkens it and the highlight
//   7     relief strength (2): a height image rises 4 * u[7] texels from black to
//         white; a normal map's slopes are scaled by u[7] / 2, so 2 keeps them as baked
//   8     specular strength (0.6), on top of the low gloss of a rough dielectric
//   9     exposure: a gain on all light before tone mapping (1)
//
// Samplers:
//   colourImage     albedo: sRGB colour, premultiplied by alpha
//   reliefImage     the surface. An image whose texels decode to unit vectors
//                   pointing out of the surface is a tangent-space normal map
//                   (green rising towards the top of the image, or towards
//                   the bottom when `directXGreen` is 1); any other image is
//                   height, read by luminance (white raised): a grey bump
//                   map, or the source as fallback.
//   occlusionImage  grey, white = exposed. A coloured image (the source as
//                   fallback) carries no occlusion and is ignored.
// Which kind an image is gets decided per image, from a fixed grid of its
// texels, so no extra uniform is needed and every pixel agrees.

uniform float u[10];
uniform sampler2D colourImage;
uniform sampler2D reliefImage;
uniform sampler2D occlusionImage;
uniform float tiling;
uniform float directXGreen;

in vec2 uv;
out vec4 fragColour;

const float kPi = 3.14159265;
const float kGloss = 0.25;  // the reflectance of a rough dielectric: bricks, stone, cloth
const int kGrid = 4;  // samples per side of the classifying grid
const vec3 kStage = vec3(0.051, 0.067, 0.090);  // the stage colour 0xFF0D1117, behind transparent texels

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Where a canvas pixel falls in the tiled block, in copies from its top-left
// corner: 0 to n inside the block.
vec2 blockPosition(vec2 pixel) {
    vec2 canvas = vec2(u[0], u[1]);
    vec2 copy = vec2(textureSize(colourImage, 0));
    vec2 room = max(canvas - 48.0, vec2(1.0));
    float scale = min(room.x / (tiling * copy.x), room.y / (tiling * copy.y));
    vec2 origin = (canvas - tiling * copy * scale) * 0.5;
    return (pixel - origin) / (copy * scale);
}

bool insideBlock(vec2 pixel) {
    if (tiling <= 1.0) return true;
    vec2 t = blockPosition(pixel);
    return all(greaterThanEqual(t, vec2(0.0))) && all(lessThan(t, vec2(tiling)));
}

// Where the canvas pixel under this fragment falls in an image placed at its
// native size, centred, and repeated; or in the tiled block.
ivec2 texelOf(ivec2 size, vec2 pixel) {
    if (tiling > 1.0) return ivec2(floor(blockPosition(pixel) * vec2(size)));
    vec2 origin = floor((vec2(u[0], u[1]) - vec2(size)) * 0.5);
    return ivec2(floor(pixel - origin));
}

// Wrap-around: the non-negative remainder, so -1 becomes size - 1.
ivec2 wrapped(ivec2 texel, ivec2 size) { return ivec2(mod(vec2(texel), vec2(size))); }

vec4 fetch(sampler2D image, ivec2 texel) {
    ivec2 size = textureSize(image, 0);
    return texelFetch(image, wrapped(texel, size), 0);
}

ivec2 gridTexel(ivec2 size, int i, int j) { return ivec2((vec2(i, j) + 0.5) / float(kGrid) * vec2(size)); }

bool isNormalMap(sampler2D image) {
    ivec2 size = textureSize(image, 0);
    int normals = 0;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            vec3 c = texelFetch(image, gridTexel(size, i, j), 0).rgb;
            vec3 n = c * 2.0 - 1.0;
            bool grey = max(abs(c.r - c.g), abs(c.g - c.b)) < 0.01;
            if (!grey && n.z > 0.0 && abs(length(n) - 1.0) < 0.12) ++normals;
        }
    }
    return normals * 4 >= kGrid * kGrid * 3;  // three quarters of the samples
}

bool isGrey(sampler2D image) {
    ivec2 size = textureSize(image, 0);
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            vec3 c = texelFetch(image, gridTexel(size, i, j), 0).rgb;
            if (max(abs(c.r - c.g), abs(c.g - c.b)) > 0.01) return false;
        }
    }
    return true;
}

float heightAt(ivec2 texel) { return luma(fetch(reliefImage, texel).rgb); }

// The surface normal in canvas space: x right, y down, z towards the viewer.
vec3 surfaceNormal(vec2 pixel) {
    ivec2 t = texelOf(textureSize(reliefImage, 0), pixel);
    if (isNormalMap(reliefImage)) {
        vec3 n = fetch(reliefImage, t).rgb * 2.0 - 1.0;
        // Towards the top of the image is the canvas's -y.
        float towardsTop = directXGreen > 0.5 ? -n.y : n.y;
        vec2 slope = vec2(n.x, -towardsTop) / max(n.z, 0.05);
        return normalize(vec3(slope * (u[7] * 0.5), 1.0));
    }
    // Sobel over the 3 x 3 neighbourhood: smoother than a plain difference
    // on photographic noise, and still one texel sharp at edges.
    float tl = heightAt(t + ivec2(-1, -1)), tc = heightAt(t + ivec2(0, -1)), tr = heightAt(t + ivec2(1, -1));
    float ml = heightAt(t + ivec2(-1, 0)), mr = heightAt(t + ivec2(1, 0));
    float bl = heightAt(t + ivec2(-1, 1)), bc = heightAt(t + ivec2(0, 1)), br = heightAt(t + ivec2(1, 1));
    vec2 gradient = vec2((tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl), (bl + 2.0 * bc + br) - (tl + 2.0 * tc + tr)) / 8.0;
    float depth = 4.0 * u[7];  // texels from black to white
    return normalize(vec3(-gradient * depth, 1.0));
}

// A filmic curve: keeps mid-tones, rolls highlights off instead of clipping them.
vec3 toneMapped(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

void main() {
    vec2 pixel = uv * vec2(u[0], u[1]);
    if (!insideBlock(pixel)) {
        fragColour = vec4(kStage, 1.0);
        return;
    }

    vec4 colour = fetch(colourImage, texelOf(textureSize(colourImage, 0), pixel));
    float alpha = colour.a;
    vec3 albedo = pow(colour.rgb / max(alpha, 1.0 / 255.0), vec3(2.2));  // straight colour, linear light

    float occlusion = 1.0;
    if (isGrey(occlusionImage)) occlusion = fetch(occlusionImage, texelOf(textureSize(occlusionImage, 0), pixel)).r;

    vec3 n = surfaceNormal(pixel);
    vec3 toLight = vec3(u[2] - pixel.x, u[3] - pixel.y, u[4]);
    float distance2 = dot(toLight, toLight);
    vec3 l = toLight * inversesqrt(distance2);
    vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));  // the viewer looks straight down at the canvas

    // Inverse square, scaled to 1 right under the light: a half at one light
    // height along the canvas, a fifth at two.
    float height2 = u[4] * u[4];
    float falloff = height2 / distance2;
    float lambert = max(dot(n, l), 0.0);
    // Normalised Blinn-Phong keeps the highlight's energy as shininess changes;
    // crevices that the occlusion map darkens see less of it too.
    float specular = u[8] * kGloss * (u[5] + 8.0) / (8.0 * kPi) * pow(max(dot(n, h), 0.0), u[5]) * lambert * occlusion;

    vec3 light = albedo * (u[6] * occlusion + lambert * falloff) + vec3(specular * falloff);
    vec3 shown = pow(toneMapped(light * u[9]), vec3(1.0 / 2.2));
    fragColour = vec4(mix(kStage, shown, alpha), 1.0);
}
