#pragma once

#include <QWidget>

class QLabel;

namespace corvane {

class StudioPageState;

namespace stage {
class MapStrip;
class StageSurface;
struct StageContent;
}  // namespace stage

/// The right side of the page: the strip of six map thumbnails with the
/// "Lit preview" tab, the stage showing the source, the selected map or the
/// lit preview over a checkerboard, and the caption under it. The stage's
/// zoom and the tiled view are the area's own: how the picture is looked at,
/// not part of the work.
class StageArea : public QWidget {
    Q_OBJECT

public:
    StageArea(StudioPageState& state, QWidget* parent = nullptr);

    /// Shows the state as it is now. Cheap: no pixels are decoded, converted or copied.
    void rebuild();

    stage::MapStrip& strip() const { return *strip_; }
    stage::StageSurface& surface() const { return *stage_; }

    /// Shows the image (and the lit preview's texture) as a 3 × 3 block of copies, or once.
    void setTiled(bool tiled);
    bool isTiled() const { return tiled_; }
    void fitImage();
    void showActualPixels();

private:
    void rebuildStrip();
    /// The stage's content for the current view.
    stage::StageContent stageChild() const;
    /// The caption under the stage for the current view and kind.
    QString caption() const;
    void toggleLitPreview();
    void showCaption();

    StudioPageState& state_;
    stage::MapStrip* strip_ = nullptr;
    stage::StageSurface* stage_ = nullptr;
    QLabel* caption_ = nullptr;
    bool tiled_ = false;
    qint64 sourceKey_ = 0;  // the source last shown: a new one is shown fitted
};

}  // namespace corvane
