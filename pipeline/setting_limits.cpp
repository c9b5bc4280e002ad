#include "pipeline/setting_limits.h"

#include "pipeline/numeric.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

// The shortest text that reads back as the same number: "1e+06", "256.5".
std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::optional<std::string> radiusRefusal(const char* what, double radius, std::int64_t largest) {
    if (!std::isfinite(radius)) return std::string(what) + " is not a finite number";
    if (detail::roundHalfAway(radius) <= largest) return std::nullopt;
    return std::string(what) + ' ' + shortest(radius) + " is larger than " + std::to_string(largest) +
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
