/*
 * Words the refusals for settings above their accepted maximum. The two radius functions look up
 * their table entry and pass it to settingRefusal, which hands the label and limit to
 * radiusRefusal, so a given field gets the same sentence by either route.
 */
#include "pipeline/setting_limits.h"

#include "pipeline/number_text.h"
#include "pipeline/numeric.h"

#include <cctype>
#include <cmath>

namespace corvane {

namespace {

std::optional<std::string> radiusRefusal(const char* what, double radius, std::int64_t largest) {
    if (!std::isfinite(radius)) return std::string(what) + " is not a finite number";
    // The limit applies to the rounded radius: with a largest of 256, 256.4 passes and 256.5 is
    // refused.
    if (detail::roundHalfAway(radius) <= largest) return std::nullopt;
    return std::string(what) + ' ' + shortestText(radius) + " is larger than " + std::to_string(largest) +
           " px, the largest accepted";
}

}  // namespace

std::optional<std::string> blurRadiusRefusal(double radius) { return settingRefusal(*findSettingField("blurRadius"), radius); }

std::optional<std::string> searchRadiusRefusal(double radius) {
    return settingRefusal(*findSettingField("searchRadius"), radius);
}

std::optional<std::string> settingRefusal(const SettingField& field, double value) {
    // An acceptedMax of 0 means that the field has no limit to test here.
    if (!field.isNumber() || field.acceptedMax == 0) return std::nullopt;
    // As a sentence names it: "blur radius".
    std::string what(field.label);
    // The cast matters because std::tolower is undefined for negative char values.
    if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    return radiusRefusal(what.c_str(), value, field.acceptedMax);
}

}  // namespace corvane
