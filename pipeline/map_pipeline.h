#pragma once

// The pure image computations behind every map. Each function reads its
// inputs, allocates a new output and keeps no state; any thread may call them.
// Arithmetic is 64-bit, every stored value is the nearest 32-bit float, and
// conversions to integers round half away from zero, so results are defined
// to the last bit.
//
// Common guards, applied before any work:
// - a negative width or height raises std::invalid_argument; 0 gives empty output;
// - an input buffer or field shorter than the size needs raises std::out_of_range;
// - a radius that is not finite, or beyond its limit once rounded, raises
//   std::invalid_argument (see setting_limits.h);
// - a NaN that reaches a conversion to a byte becomes 0.

#include "pipeline/bake_result.h"
#include "pipeline/cancel.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/normal_surface.h"
#include "pipeline/shared_array.h"

#include <array>
#include <memory>
#include <optional>

namespace corvane {

/// Rec. 709 luma of each pixel, ((R × 0.2126 + G × 0.7152) + B × 0.0722) / 255,
/// or one minus it when `invert`. Alpha is ignored. Needs at least
/// 4 × (width × height − 1) + 3 bytes.
Field luminance(ByteView rgba, int width, int height, bool invert);

/// The same for a source with 16 bits per channel (RGBA16, colour
/// premultiplied at 16 bits): each channel is read as v / 65535 in place of
/// c / 255, ((R × 0.2126 + G × 0.7152) + B × 0.0722) / 65535. Every step after
/// the luminance is the same for both depths.
Field luminance(WordView rgba, int width, int height, bool invert);

/// Separable box blur of 2r + 1 samples per axis, r = radius rounded half away
/// from zero; horizontal pass first, each pass rounded to 32 bits. Edges wrap
/// (non-negative remainder) or clamp. When r < 1 the input array itself is
/// returned, not a copy.
Field blurField(const Field& field, int width, int height, bool wrap, double radius);

/// Black and white points, midtone gamma, detail scale and contrast, clamped to [0, 1].
Field shapeLevels(const Field& field, const MapSettings& settings);

/// shapeLevels(blurField(luminance(rgba, invertHeight), seamless, blurRadius)).
Field heightFromPixels(ByteView rgba, int width, int height, const MapSettings& settings);
Field heightFromPixels(WordView rgba, int width, int height, const MapSettings& settings);

/// Tangent-space normal map as RGBA8: OpenGL style (green above 128 where the
/// surface faces the top of the image), or DirectX style (green mirrored) with
/// directXGreen. The four neighbours always wrap around the edges.
Bytes normalFromHeight(const Field& field, int width, int height, bool directXGreen, double slopeStrength);

/// Horizon-search occlusion over 12 directions of up to 8 samples each, or
/// with referenceQuality from exact horizons over 64 azimuths (see
/// horizon_occlusion.h). Reads searchRadius, heightStrength, aoIntensity,
/// seamless and referenceQuality.
Field ambientOcclusion(const Field& field, int width, int height, const MapSettings& settings);

/// The same search at one pixel of every `step` × `step` box only, the middle
/// one (of a last part-box, its middle): a (width − 1) / step + 1 by
/// (height − 1) / step + 1 field whose every value is, bit for bit, the full
/// map's at that pixel. A preview of the exact map's tone at the cost of a
/// reduced bake. Raises std::invalid_argument for a step below 1.
Field ambientOcclusionSampled(const Field& field, int width, int height, const MapSettings& settings, int step);

/// 0.5 − ((blurred − shaped) × heightStrength) × 4, clamped to [0, 1].
Field cavityFromHeight(const Field& shaped, const Field& blurred, const MapSettings& settings);

/// (b − 0.5) × contrast + 0.5 with b = shaped (invertHeight) or 1 − shaped, clamped.
Field roughnessFromHeight(const Field& shaped, const MapSettings& settings);

/// Grey RGBA8 of a field: value clamped to [0, 1] × 255, alpha 255.
Bytes fieldToGray(const Field& field);

/// 64-bin luminance histogram in percent of the fullest bin, sampled every
/// fourth pixel in memory order.
std::array<int, 64> histogram(ByteView rgba);

/// A histogram as the window keeps it: shared, so that views can tell a new
/// one from the same one by identity alone.
using Histogram = std::shared_ptr<const std::array<int, 64>>;

/// Runs the chain of `kind` over the source pixels. Every numeric setting must
/// be finite (std::invalid_argument otherwise, naming the field).
BakeResult bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings);
/// The same from a source with 16 bits per channel (see luminance).
BakeResult bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings);

/// The same, stopped at the next band of its work once `cancel` is
/// cancelled: then no result, and nothing of the bake is still running.
std::optional<BakeResult> bakeMap(MapKind kind, ByteView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel);
std::optional<BakeResult> bakeMap(MapKind kind, WordView rgba, int width, int height, const MapSettings& settings,
                                  const CancelToken& cancel);

/// A source's pixels as every bake takes them: premultiplied RGBA8 bytes,
/// and for a source with 16 bits per channel the same pixels as RGBA16
/// words, which the bake then reads instead.
struct SourcePixels {
    Bytes rgba;
    Words rgba16;  ///< none for an 8-bit source
    int width = 0;
    int height = 0;
    /// For a source read as a normal map, its vectors and integrated heights,
    /// which the bake then reads instead of the pixels; none for a picture.
    std::shared_ptr<const NormalSurface> surface = {};
};

/// The one bake entry for a source: a normal map's surface when it has one,
/// else its 16-bit samples when it has them, else its bytes.
BakeResult bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings);
std::optional<BakeResult> bakeMap(MapKind kind, const SourcePixels& source, const MapSettings& settings,
                                  const CancelToken& cancel);

/// Where a normal-map source's chains start, as a picture's start from its
/// luminance: the height integrated with the edges `seamless` asks, or one
/// minus it when `invert`.
Field surfaceHeight(const NormalSurface& surface, bool seamless, bool invert);

/// The bytes a map of this kind shows: the normal map's RGBA, or the grey of its field.
Bytes mapBytes(MapKind kind, const BakeResult& result);

}  // namespace corvane
