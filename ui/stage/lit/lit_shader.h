#pragma once

#include "studio/services.h"

#include <QByteArray>

namespace corvane::stage {

/// The vertex shader of the lit preview: one rectangle covering the canvas,
/// with texture coordinates from the top-left corner.
QByteArray litVertexShaderSource();

/// Checks the lit preview's fragment shader by compiling and linking it with
/// the vertex shader in a throw-away offscreen context, so that a broken
/// asset is caught at start. A shader that does not build is logged with its
/// compile log and answers nothing, as does a platform without OpenGL.
class OffscreenShaderLoader final : public ShaderLoader {
public:
    std::optional<LitProgram> load(const AssetStore& assets, const QString& path) override;
};

}  // namespace corvane::stage
