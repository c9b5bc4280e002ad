#pragma once

#include "pipeline/map_kind.h"

#include <QImage>
#include <QWidget>

#include <array>

namespace corvane::stage {

class MapThumb;
class StageTab;

/// The strip above the stage: a thumbnail of each map kind, in kind order,
/// sharing the width equally, then the "Lit preview" and "3D" tabs at their
/// natural widths.
class MapStrip : public QWidget {
    Q_OBJECT

public:
    explicit MapStrip(QWidget* parent = nullptr);

    /// `images` in kind order (null: not baked).
    void present(const std::array<QImage, kMapKindCount>& images, MapKind selected, bool litSelected, bool view3dSelected);

    MapThumb* thumb(MapKind kind) const { return thumbs_[static_cast<std::size_t>(index(kind))]; }
    StageTab* litTab() const { return litTab_; }
    StageTab* view3dTab() const { return view3dTab_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void kindTapped(MapKind kind);
    void litTabTapped();
    void view3dTabTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Both tabs and the gap between them.
    int tabsWidth() const;

    std::array<MapThumb*, kMapKindCount> thumbs_{};
    StageTab* litTab_ = nullptr;
    StageTab* view3dTab_ = nullptr;
};

}  // namespace corvane::stage
