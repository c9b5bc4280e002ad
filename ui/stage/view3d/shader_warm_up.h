#pragma once
// Builds the 3D view's shaders once on a thread of its own while the window
// starts, in a context that shares with every GL view's, so the first switch
// to the 3D view finds its program built (the driver's program binary, kept
// by Qt's program cache) instead of compiling it on the interface thread.

#include "ui/stage/view3d/view3d.h"

namespace corvane::stage {

/// Starts the build, once per process, when OpenGL views are available and
/// contexts share (Qt::AA_ShareOpenGLContexts). Call on the interface thread.
void warmUpView3DShaders(const View3DShaders& shaders);

/// Whether the build started and has ended (for tests and benchmarks).
bool view3DShadersWarmedUp();

}  // namespace corvane::stage
