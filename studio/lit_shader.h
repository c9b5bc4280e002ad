#pragma once

#include <QByteArray>

namespace corvane {

/// The vertex shader of the lit preview: one rectangle covering the canvas,
/// with texture coordinates from the top-left corner.
QByteArray litVertexShaderSource();

}  // namespace corvane
