#include "pipeline/setting_limits.h"

#include "pipeline/number_text.h"
#include "pipeline/numeric.h"

#include <cmath>

namespace corvane {

namespace {

std::optional<std::string> radiusRefusal(const char* what, double radius, std::int64_t largest) {
    if (!std::isfinite(radius)) return std::string(what) + " is not a finite number";
    if (detail::roundHalfAway(radius) <= largest) return std::nullopt;
    return std::string(what) + ' ' + shortestText(radius) + " is larger than " + std::to_string(largest) +
           " px, the largest accepted";
}

}  // namespace

std::optional<std::string> blurRadiusRefusal(double radius) { return radiusRefusal("blur radius", radius, kMaxBlurRadius); }

std::optional<std::string> searchRadiusRefusal(double radius) {
    return radiusRefusal("search radius", radius, kMaxSearchRadius);
}

std::optional<std::string> settingRefusal(const SettingField& field, double value) {
    if (!field.isNumber()) return std::nullopt;
    const auto member = std::get<double MapSettings::*>(field.member);
    if (member == &MapSettings::blurRadius) return blurRadiusRefusal(value);
    if (member == &MapSettings::searchRadius) return searchRadiusRefusal(value);
    return std::nullopt;
}

}  // namespace corvane
