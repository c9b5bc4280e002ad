#pragma once

namespace corvane {

/// What the stage shows: the source, the selected map, the lit preview, or
/// the material on a shape in 3D.
enum class StageView { source, map, lit, view3d };

}  // namespace corvane
