// Temporary stand-in while the stage is being written.
#include "ui/stage/stage_area.h"

namespace corvane {
StageArea::StageArea(StudioPageState& state, QWidget* parent) : QWidget(parent), state_(state) {}
void StageArea::rebuild() {}
}  // namespace corvane
