#pragma once

// Values the bake refuses although they are finite numbers, in one place so
// that the command line can refuse them when it reads them and the bake's
// own guards give the same words.

#include "pipeline/map_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

/// The largest blur radius a bake accepts, in pixels once rounded. The box
/// blur reads 2r + 1 samples per pixel and axis, so its work grows with the
/// radius, not with the image; 256 is far beyond any texture's pre-blur (the
/// panel offers up to 20) and keeps the blur of an 8K source within seconds.
inline constexpr std::int64_t kMaxBlurRadius = 256;

/// The largest occlusion search radius, in pixels once rounded: beyond it
/// the squared step lengths would overflow 64-bit integers. The search reads
/// at most 96 samples whatever the radius, so this bounds no work.
inline constexpr std::int64_t kMaxSearchRadius = std::int64_t{1} << 30;

/// "blur radius is not a finite number", "blur radius 300 is larger than
/// 256 px, the largest accepted", or nothing when a bake accepts `radius`.
std::optional<std::string> blurRadiusRefusal(double radius);

/// The same for the occlusion search radius.
std::optional<std::string> searchRadiusRefusal(double radius);

/// Why a bake refuses `value` for this number field, or nothing.
std::optional<std::string> settingRefusal(const SettingField& field, double value);

}  // namespace corvane
