#pragma once

namespace corvane::stage {

/// Whether this platform can host an OpenGL view. The offscreen and minimal
/// platforms cannot (a QOpenGLWidget there crashes in the backing store),
/// nor can a system where no context can be made. Probed once.
bool openGlViewsAvailable();

}  // namespace corvane::stage
