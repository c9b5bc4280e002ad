#pragma once

#include <QWidget>

namespace corvane {

class StudioPageState;

/// The right side of the page: the strip of six map thumbnails with the
/// "Lit preview" tab, the stage showing the source, the selected map or the
/// lit preview over a checkerboard, and the caption under it.
class StageArea : public QWidget {
    Q_OBJECT

public:
    StageArea(StudioPageState& state, QWidget* parent = nullptr);

    /// Shows the state as it is now. Cheap: no pixels are decoded, converted or copied.
    void rebuild();

private:
    StudioPageState& state_;
};

}  // namespace corvane
