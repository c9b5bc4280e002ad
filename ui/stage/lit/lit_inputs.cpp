#include "ui/stage/lit/lit_inputs.h"

namespace corvane::stage {

std::array<QImage, 3> samplerImages(const LitInputs& inputs) {
    const QImage& colour = inputs.colourImage;
    return {colour, inputs.reliefImage.isNull() ? colour : inputs.reliefImage,
            inputs.occlusionImage.isNull() ? colour : inputs.occlusionImage};
}

std::array<float, 10> shaderSlots(const LitInputs& inputs, QSizeF canvas) {
    // The fixed values are the shader's light height, shininess and ambient
    // level; the factors are its relief strength, specular strength and exposure.
    return {static_cast<float>(canvas.width()),   static_cast<float>(canvas.height()),
            static_cast<float>(inputs.lightPos.x()), static_cast<float>(inputs.lightPos.y()),
            320.0f,                               32.0f,
            0.4f,                                 static_cast<float>(inputs.factorA),
            static_cast<float>(inputs.factorB),   static_cast<float>(inputs.factorC)};
}

ShaderExtras shaderExtras(const LitInputs& inputs) { return {inputs.copies, inputs.directXGreen}; }

bool sameDrawing(const LitInputs& previous, const LitInputs& next) {
    // Images are compared by identity: a new bake is a new image object even
    // when its pixels happen to be equal.
    return previous.program == next.program && previous.lightPos == next.lightPos && previous.factorA == next.factorA &&
           previous.factorB == next.factorB && previous.factorC == next.factorC && previous.copies == next.copies &&
           previous.directXGreen == next.directXGreen &&
           previous.colourImage.cacheKey() == next.colourImage.cacheKey() &&
           previous.reliefImage.cacheKey() == next.reliefImage.cacheKey() &&
           previous.occlusionImage.cacheKey() == next.occlusionImage.cacheKey();
}

}  // namespace corvane::stage
