#include "studio/lit_shader.h"

namespace corvane {

QByteArray litVertexShaderSource() {
    // #version 330 core compiles on Mesa and on macOS's 4.1 core profile alike.
    return QByteArrayLiteral(
        "#version 330 core\n"
        "layout(location = 0) in vec2 corner;\n"
        "out vec2 uv;\n"
        "void main() {\n"
        "    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);\n"
        "    gl_Position = vec4(corner, 0.0, 1.0);\n"
        "}\n");
}

}  // namespace corvane
