#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace corvane {

/// What the source's pixels are: a picture whose brightness is the height
/// (every map's start until now), or a tangent-space normal map whose height
/// is integrated from its vectors, with green pointing up the image (OpenGL)
/// or down it (DirectX).
enum class SourceKind { image, normalGl, normalDx };

/// The texts of one way of reading a source.
struct SourceKindTexts {
    SourceKind kind;
    std::string_view name;   ///< as --source-kind and settings files spell it ("normal-gl")
    std::string_view label;  ///< in the window's "Read source as" list
};

/// Every way, in the order the window lists them; image first, the default.
inline constexpr std::array<SourceKindTexts, 3> kSourceKinds{{
    {SourceKind::image, "image", "Image (height from brightness)"},
    {SourceKind::normalGl, "normal-gl", "Normal map, OpenGL (Y+)"},
    {SourceKind::normalDx, "normal-dx", "Normal map, DirectX (Y−)"},
}};

const SourceKindTexts& texts(SourceKind kind);
inline std::string_view name(SourceKind kind) { return texts(kind).name; }
inline std::string_view label(SourceKind kind) { return texts(kind).label; }

/// The kind whose `name` is exactly `text`, if any.
std::optional<SourceKind> sourceKindFromName(std::string_view text);

/// True for both normal-map kinds.
constexpr bool isNormalMap(SourceKind kind) { return kind != SourceKind::image; }

}  // namespace corvane
