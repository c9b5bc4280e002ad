#pragma once

#include "ui/stage/view3d/view3d_inputs.h"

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
/// "Lit preview" and "3D" tabs, the stage showing the source, the selected
/// map, the lit preview or the 3D view over a checkerboard, and the caption
/// under it. The stage's zoom, the tiled view and the 3D view's look are the
/// area's own: how the picture is looked at, not part of the work.
class StageArea : public QWidget {
    Q_OBJECT

public:
    StageArea(StudioPageState& state, QWidget* parent = nullptr);

    /// Shows the state as it is now. Cheap: no pixels are decoded, converted or copied.
    void rebuild();

    stage::MapStrip& strip() const { return *strip_; }
    stage::StageSurface& surface() const { return *stage_; }
    const QLabel& captionLabel() const { return *caption_; }

    /// Shows the image (and the lit preview's texture) as a 3 × 3 block of copies, or once.
    void setTiled(bool tiled);
    bool isTiled() const { return tiled_; }
    /// Shows the source left of a divider and the selected map right of it,
    /// wherever the stage shows either and the map is baked.
    void setSplit(bool split);
    bool isSplit() const { return split_; }
    /// Shows the selected map in the stage's left half and the material in 3D
    /// in its right half, wherever the stage shows the source, the map or the
    /// 3D view and the map is baked. Turns the other split off.
    void setMapBeside3D(bool beside);
    bool isMapBeside3D() const { return beside3d_; }
    void fitImage();
    void showActualPixels();
    const stage::View3DLook& view3dLook() const { return view3dLook_; }
    void setView3DLook(const stage::View3DLook& look);

private:
    void rebuildStrip();
    /// The stage's content for the current view.
    stage::StageContent stageChild() const;
    /// Whether the split view is on and has a source and a map to show.
    bool showsSplit() const;
    /// Whether the map-beside-3D split is on and has a map to show.
    bool showsMapBeside3D() const;
    /// The split view over the Source view of a prepared source: the source as read beside it.
    bool comparesPreparation() const;
    /// "Prepared source · made tileable, de-lit 40 % · Seam 4.8 → 1.1".
    QString preparedCaption() const;
    /// The caption under the stage for the current view and kind.
    QString caption() const;
    /// The 3D view's inputs from the state and the look.
    stage::View3DInputs view3dInputs() const;
    /// A live preview stands in for an exact map the stage shows.
    bool showsPreview() const;
    void showCaption();

    StudioPageState& state_;
    stage::MapStrip* strip_ = nullptr;
    stage::StageSurface* stage_ = nullptr;
    QLabel* caption_ = nullptr;
    bool tiled_ = false;
    bool split_ = false;
    bool beside3d_ = false;
    stage::View3DLook view3dLook_;
    qint64 sourceKey_ = 0;  // the source last shown: a new one is shown fitted
};

}  // namespace corvane
