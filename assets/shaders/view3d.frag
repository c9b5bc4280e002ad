#version 330 core
// 3D view, fragment stage: the material under one directional light and a
// procedural sky, metal/rough physically based shading.
//
// Model: Lambert diffuse; GGX (Trowbridge-Reitz) specular with Smith's
// geometry term (Schlick-GGX, k = (r + 1)^2 / 8) and Schlick's Fresnel;
// dielectrics reflect 4 % head on, metals their base colour. The ambient
// light is a sky gradient over a darker ground: the diffuse sees it as
// hemisphere light about the normal, the specular sees its reflection,
// blurred as roughness grows, weighted by an analytic fit of the split-sum
// environment term. Light is linear until a filmic curve and sRGB at the end.
//
// Inputs (world space, y up; lengths in shape units, the sphere's radius 1):
//   worldPosition, worldNormal, worldTangent (w: handedness), texCoord
//   from the vertex stage.
//
// Uniforms:
//   eye             camera position
//   towardsLight    unit vector from the surface to the light
//   metalness       0..1, for the whole surface
//   greenSign       +1 for an OpenGL (Y+) normal map, whose green rises where
//                   the surface faces the image's top; -1 for DirectX (Y-)
//   useCavity       1: the cavity map (mid-grey neutral, darker in hollows)
//                   darkens the diffuse light; 0: ignored
//
// Samplers, all with texture coordinates repeating past 0..1:
//   baseColourMap   sRGB colour, premultiplied by alpha
//   normalMap       tangent-space normal, each channel 0..1 for -1..+1
//   roughnessMap    grey, perceptual roughness: black mirror-smooth, white rough
//   occlusionMap    grey, white open; darkens the ambient light only
//   cavityMap       grey, see useCavity

uniform vec3 eye;
uniform vec3 towardsLight;
uniform float metalness;
uniform float greenSign;
uniform float useCavity;

uniform sampler2D baseColourMap;
uniform sampler2D normalMap;
uniform sampler2D roughnessMap;
uniform sampler2D occlusionMap;
uniform sampler2D cavityMap;

in vec3 worldPosition;
in vec3 worldNormal;
in vec4 worldTangent;
in vec2 texCoord;

out vec4 fragColour;

const float kPi = 3.14159265;
const vec3 kSun = vec3(1.0, 0.96, 0.9) * 3.0;  // radiance of the light
const vec3 kZenith = vec3(0.16, 0.26, 0.46);
const vec3 kHorizon = vec3(0.52, 0.56, 0.60);
const vec3 kGround = vec3(0.13, 0.115, 0.10);

// The sky seen along `direction`, its horizon softened by `blur` (0 sharp, 1 a wide smear).
vec3 sky(vec3 direction, float blur) {
    float up = direction.y;
    vec3 above = mix(kHorizon, kZenith, sqrt(clamp(up, 0.0, 1.0)));
    float width = 0.03 + blur;
    return mix(kGround, above, smoothstep(-width, width, up));
}

// Light from the whole sky and ground onto a surface facing `normal`.
vec3 hemisphere(vec3 normal) {
    vec3 skyAverage = 0.5 * (kZenith + kHorizon);
    return mix(kGround, skyAverage, 0.5 + 0.5 * normal.y);
}

// Karis's fit of the split-sum environment term: scale and bias of F0.
vec3 environmentTerm(vec3 f0, float roughness, float nDotV) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nDotV)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

vec3 toneMapped(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

void main() {
    vec3 geometric = normalize(worldNormal);
    if (!gl_FrontFacing) geometric = -geometric;  // the plane's back
    vec3 tangent = normalize(worldTangent.xyz - geometric * dot(geometric, worldTangent.xyz));
    vec3 bitangent = worldTangent.w * cross(geometric, tangent);

    vec3 mapped = texture(normalMap, texCoord).rgb * 2.0 - 1.0;
    mapped.y *= greenSign;
    vec3 n = normalize(tangent * mapped.x + bitangent * mapped.y + geometric * max(mapped.z, 0.0));

    vec4 colour = texture(baseColourMap, texCoord);
    vec3 base = pow(colour.rgb / max(colour.a, 1.0 / 255.0), vec3(2.2));
    float roughness = clamp(texture(roughnessMap, texCoord).r, 0.03, 1.0);
    float occlusion = texture(occlusionMap, texCoord).r;
    float cavity = mix(1.0, clamp(2.0 * texture(cavityMap, texCoord).r, 0.0, 1.0), useCavity);

    vec3 v = normalize(eye - worldPosition);
    vec3 l = towardsLight;
    vec3 h = normalize(v + l);
    float nDotV = max(dot(n, v), 1e-4);
    float nDotL = max(dot(n, l), 0.0);
    float nDotH = max(dot(n, h), 0.0);
    float vDotH = max(dot(v, h), 0.0);
    // The mapped normal may face the light where the shape itself does not:
    // no light reaches past the shape's own terminator (smoothly, so the
    // fade leaves no visible band).
    float selfShadow = smoothstep(0.0, 0.2, dot(geometric, l));

    vec3 f0 = mix(vec3(0.04), base, metalness);
    float alpha = roughness * roughness;
    float alpha2 = alpha * alpha;
    float d = nDotH * nDotH * (alpha2 - 1.0) + 1.0;
    float distribution = alpha2 / (kPi * d * d);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float geometry = nDotV / (nDotV * (1.0 - k) + k) * nDotL / (nDotL * (1.0 - k) + k);
    vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vDotH, 5.0);
    vec3 specular = distribution * geometry * fresnel / max(4.0 * nDotV * nDotL, 1e-4);
    vec3 diffuse = (1.0 - fresnel) * (1.0 - metalness) * base / kPi;
    vec3 direct = (diffuse * cavity + specular) * kSun * nDotL * selfShadow;

    vec3 reflected = reflect(-v, n);
    vec3 environment = mix(sky(reflected, alpha), hemisphere(reflected), alpha);
    vec3 ambientSpecular = environment * environmentTerm(f0, roughness, nDotV);
    vec3 ambientDiffuse = (1.0 - f0) * (1.0 - metalness) * base * hemisphere(n) * cavity;
    // Crevices that hide the sky hide its reflection too, less so on smooth surfaces.
    float specularOcclusion = clamp(pow(nDotV + occlusion, exp2(-16.0 * roughness - 1.0)) - 1.0 + occlusion, 0.0, 1.0);
    vec3 ambient = ambientDiffuse * occlusion + ambientSpecular * specularOcclusion;

    fragColour = vec4(pow(toneMapped(direct + ambient), vec3(1.0 / 2.2)), 1.0);
}
