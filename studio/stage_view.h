#pragma once

namespace corvane {

/// What the stage shows.
enum class StageView { source, map, lit };

}  // namespace corvane
