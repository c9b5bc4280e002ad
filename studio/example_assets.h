#pragma once

#include <QString>

#include <array>

namespace corvane {

/// A built-in example image, read from the asset store by path.
struct ExampleAsset {
    const char* path;
    const char* title;
    const char* subtitle;

    /// "Brick colour": the text of its button.
    QString buttonText() const;
    /// "Example · Brick colour": the name the source gets when it is loaded.
    QString displayName() const;
};

/// The five examples, in the order the panel shows them.
const std::array<ExampleAsset, 5>& exampleAssets();

}  // namespace corvane
