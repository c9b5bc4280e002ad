/*
 * Joins an example's title and subtitle into its display texts, and holds the fixed table of
 * examples.
 */
#include "studio/example_assets.h"

namespace corvane {

QString ExampleAsset::buttonText() const { return QString::fromUtf8(title) + u' ' + QString::fromUtf8(subtitle); }

QString ExampleAsset::displayName() const { return QStringLiteral("Example · ") + buttonText(); }

const std::array<ExampleAsset, 5>& exampleAssets() {
    // Static storage keeps the returned reference valid for the whole run; the entries point at
    // string literals, which nobody frees.
    static constexpr std::array<ExampleAsset, 5> examples{{
        {"assets/examples/2d/brick_colour.png", "Brick", "colour"},
        {"assets/examples/2d/brick_heightmap.png", "Brick", "height map"},
        {"assets/examples/2d/noise_heightmap.png", "Noise", "height map"},
        {"assets/examples/2d/fabric_colour.png", "Fabric", "colour"},
        {"assets/examples/2d/fabric_heightmap.png", "Fabric", "height map"},
    }};
    return examples;
}

}  // namespace corvane
