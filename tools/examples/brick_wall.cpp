/*
 * Builds the height and colour planes of a brick wall pixel by pixel, then lights the colour from
 * the height. For each pixel the layout gives the nearest brick and the depth inside it; wobble
 * and chips turn that depth into edge, which decides between mortar and brick in both planes.
 * Pixels depend only on their coordinates and the seed and write only their own cells, so rows can
 * be computed in any order. Lighting takes the whole planes and therefore comes last.
 */
#include "brick_wall.h"

#include "brick_layout.h"
#include "hash.h"
#include "maths.h"
#include "noise.h"
#include "row_parallel.h"
#include "speckles.h"
#include "surface_light.h"

namespace corvane::examples {
namespace {

// The values feed subSeed, so reordering or inserting entries changes the pattern of the layers
// that shift. New layers belong at the end, below the 100 used for the layout.
enum Layer : std::uint64_t {
  kWobble = 1, kChips, kChipTexture, kUndulation, kRoughness, kPits, kSand, kMortarLumps,
  kTone, kDarkSpecks, kLightSpecks, kGrain, kMortarTone, kMortarGrain, kMortarGrit, kMortarLime,
  kDirt, kStreaks, kBloom, kClouding, kHue, kSandFace,
};

// Scaling by the same whole period that the noise wraps at makes the layer meet itself at the
// image edges.
double noiseAt(double u, double v, int period, std::uint64_t seed) {
  return valueNoise(u * period, v * period, period, period, seed);
}

// The weights add up to 1, so a neutral grey passes through unchanged.
Rgb desaturate(Rgb c, double amount) {
  const double grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
  return mix(c, Rgb{grey, grey, grey}, amount);
}

}  // namespace

TextureMaps makeBrickWall(int size, std::uint64_t seed) {
  const BrickLayout layout(size, subSeed(seed, 100));
  const auto layer = [seed](Layer l) { return subSeed(seed, l); };
  // Lengths in pixels are multiplied by px, so bevels and chips keep their proportion to the
  // bricks at other sizes. Noise periods count cells per image and need no scaling.
  const double px = size / 1024.0;  // one pixel of the reference size
  const double halfJoint = layout.halfJoint();

  TextureMaps maps{ColourPlane(size), Plane(size)};
  forEachRow(size, [&](int iy) {
    for (int ix = 0; ix < size; ++ix) {
      const double x = ix + 0.5, y = iy + 0.5;
      const double u = x / size, v = y / size;
      const BrickLayout::Hit hit = layout.nearest(x, y);
      const BrickShape& brick = *hit.brick;

      // Arrises: a slight wobble everywhere, and broken-off flakes here and there whose
      // rough floor slopes down towards the joint.
      const double wobble = 1.0 * px * fbmGradient(u, v, {48, 48, 3, 0.5}, layer(kWobble));
      const double chipField = fbmGradient(u, v, {36, 36, 4, 0.55}, layer(kChips));
      // A chip field of 0.3 reaches 9 pixels into the brick at size 1024; at 0.2 or less there is
      // no chip.
      const double reach = 90.0 * px * std::max(0.0, chipField - 0.2);
      // The edges are given in reverse, so broken is 1 at the joint and falls to 0 at reach. The
      // test on reach avoids a smoothstep with two equal edges.
      const double broken = reach > 0.0 ? smoothstep(reach, 0.0, hit.inside) : 0.0;
      // Colour and height both use this adjusted edge, which keeps the outline of a chip the same
      // in the two planes.
      const double edge = hit.inside + wobble - 3.0 * px * broken;

      // Brick face: laid slightly out of plane, gently undulating, sandy and pitted.
      const double pit = speckles(u, v, {200, 0.35, 0.12, 0.42}, layer(kPits));
      const double face = 0.80 + brick.level + brick.tiltX * hit.along + brick.tiltY * hit.across +
                          0.035 * fbmValue(u, v, {24, 24, 4, 0.5}, layer(kUndulation)) +
                          0.034 * fbmGradient(u, v, {128, 128, 3, 0.6}, layer(kRoughness)) +
                          0.020 * fbmValue(u, v, {400, 400, 2, 0.5}, layer(kSandFace)) - 0.10 * pit -
                          broken * (0.22 - 0.08 * fbmGradient(u, v, {160, 160, 2, 0.5}, layer(kChipTexture)));

      // Mortar: tooled concave, so deepest midway between bricks, with sand in it.
      const double gap = std::max(0.0, -edge);
      // The hollow reaches its full 0.07 at 1.3 half joints, 6.5 pixels at size 1024, taking the
      // base from 0.30 to 0.23.
      const double mortar = 0.30 - 0.07 * smoothstep(0.0, halfJoint * 1.3, gap) +
                            0.03 * fbmValue(u, v, {384, 384, 2, 0.5}, layer(kSand)) +
                            0.025 * fbmValue(u, v, {48, 48, 3, 0.5}, layer(kMortarLumps));

      const double bevel = clamp01(edge / (4.0 * px));
      // The curve rises steeply from the mortar and levels out at the face, which rounds the
      // arris. Two reference pixels in, bevel is 0.5 and the blend is already 0.75.
      maps.height.at(ix, iy) = lerp(mortar, face, bevel * (2.0 - bevel));

      // Brick colour: the brick's own tint, clouded, with kiln flashing and inclusions.
      Rgb clay = brick.colour * (1.0 + 0.09 * fbmGradient(u, v, {14, 14, 4, 0.5}, brick.seed));
      const double tone = fbmGradient(u, v, {6, 6, 3, 0.5}, layer(kTone));
      clay = mix(clay, clay * Rgb{0.92, 0.87, 0.85}, smoothstep(-0.2, 0.4, tone));
      clay = clay * (1.0 + 0.08 * fbmGradient(u, v, {64, 64, 3, 0.55}, layer(kClouding)));
      clay = mix(clay, clay * Rgb{1.0, 1.08, 1.12}, smoothstep(0.0, 0.5, fbmGradient(u, v, {32, 32, 3, 0.5}, layer(kHue))));
      // Multiplying by flashSide picks the end: with -1, only negative values of along darken, and
      // the other half stays clear.
      const double flashing = brick.flash * smoothstep(0.1, 1.0, brick.flashSide * hit.along);
      clay = mix(clay, clay * Rgb{0.60, 0.55, 0.58}, flashing);
      clay = clay * (1.0 - 0.30 * speckles(u, v, {200, 0.35, 0.10, 0.32}, layer(kDarkSpecks)));
      clay = mix(clay, Rgb{0.80, 0.70, 0.58}, 0.35 * speckles(u, v, {160, 0.18, 0.10, 0.28}, layer(kLightSpecks)));
      clay = clay * (1.0 + 0.07 * noiseAt(u, v, 700, layer(kGrain)));
      // Fresh breaks show the paler, unweathered body of the brick.
      clay = mix(clay, clay * Rgb{1.10, 1.06, 1.02} + Rgb{0.03, 0.025, 0.02}, 0.6 * broken);
      clay = desaturate(clay, 0.12);

      Rgb lime = Rgb{0.63, 0.60, 0.55} * (1.0 + 0.07 * fbmGradient(u, v, {20, 20, 3, 0.5}, layer(kMortarTone)));
      lime = lime * (1.0 + 0.07 * noiseAt(u, v, 600, layer(kMortarGrain)));
      lime = lime * (1.0 - 0.35 * speckles(u, v, {300, 0.45, 0.12, 0.4}, layer(kMortarGrit)));
      lime = mix(lime, Rgb{0.80, 0.78, 0.72}, 0.4 * speckles(u, v, {260, 0.3, 0.12, 0.35}, layer(kMortarLime)));

      // Colour changes over 1.4 reference pixels centred on the edge, a much narrower step than
      // the 4 pixel bevel in the height.
      const double coverage = smoothstep(-0.7 * px, 0.7 * px, edge);
      Rgb albedo = mix(lime, clay, coverage);

      // Weathering: broad soiling, rain streaks running down, faint salt bloom on the bricks.
      const double porous = lerp(1.5, 1.0, coverage);
      const double dirt = smoothstep(-0.1, 0.5, fbmGradient(u, v, {3, 3, 5, 0.5}, layer(kDirt)));
      // With 64 cells across and 3 down, the coarsest streaks are about 16 by 341 pixels at size
      // 1024.
      const double streak = smoothstep(0.0, 0.5, fbmValue(u, v, {64, 3, 3, 0.5}, layer(kStreaks)));
      albedo = albedo * (1.0 - porous * (0.12 * dirt + 0.035 * streak));
      const double bloom = smoothstep(0.3, 0.65, fbmGradient(u, v, {5, 5, 4, 0.5}, layer(kBloom)));
      albedo = mix(albedo, Rgb{0.80, 0.78, 0.74}, 0.10 * bloom * coverage);

      maps.colour.at(ix, iy) = albedo;
    }
  });

  LightSetup light;
  light.reliefPixels = 14.0 * px;
  light.diffuseStrength = 0.25;
  light.occlusionRadius = 6.0 * px;
  light.occlusionStrength = 2.5;
  maps.colour = lightSurface(maps.colour, maps.height, light);
  return maps;
}

}  // namespace corvane::examples
