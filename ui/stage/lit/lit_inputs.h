#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>

namespace corvane::stage {

/// What the lit preview is given at a rebuild. Images are shared with the
/// page state that owns them; a null image means none.
struct LitInputs {
    std::optional<QByteArray> program;  ///< the fragment shader's source; none when it did not load
    QImage colourImage;
    QImage reliefImage;     ///< the bump map, else the normal map
    QImage occlusionImage;  ///< the ambient-occlusion map
    double factorA = 0;
    double factorB = 0;
    double factorC = 0;
    QPointF lightPos;
    /// 1: each image at its own size, centred and repeated; 3: a 3 × 3 block of
    /// the texture fitted to the canvas, lit by the one light of the canvas.
    int copies = 1;
    /// The relief is a normal map whose green rises towards the bottom of the
    /// image (DirectX style), as it was baked; otherwise green rises towards the top.
    bool directXGreen = false;
};

/// The three images a drawing binds, in sampler order: relief and occlusion
/// fall back to the colour image, so none is ever null when colour is not.
std::array<QImage, 3> samplerImages(const LitInputs& inputs);

/// The ten float slots of the shader, in slot order, for a canvas of `canvas` interface pixels.
std::array<float, 10> shaderSlots(const LitInputs& inputs, QSizeF canvas);

/// What the shader reads beyond the ten slots, each by name; a shader
/// without one of them simply ignores it.
struct ShaderExtras {
    int copies = 1;             ///< "tiling"
    bool directXGreen = false;  ///< "directXGreen", 1 for a DirectX-style normal map
};
ShaderExtras shaderExtras(const LitInputs& inputs);

/// The redraw test: true when a drawing with `next` would look exactly like
/// the one made with `previous` (same light, factors and image objects).
bool sameDrawing(const LitInputs& previous, const LitInputs& next);

}  // namespace corvane::stage
