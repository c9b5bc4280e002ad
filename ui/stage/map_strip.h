#pragma once

#include "pipeline/map_kind.h"

#include <QImage>
#include <QWidget>

#include <array>

namespace corvane::stage {

class MapThumb;
class StageTab;

/// The strip above the stage: a thumbnail of each map kind, in kind order,
/// sharing the width equally, then the "Lit preview" tab at its natural width.
class MapStrip : public QWidget {
    Q_OBJECT

public:
    explicit MapStrip(QWidget* parent = nullptr);

    /// `images` in kind order (null: not baked).
    void present(const std::array<QImage, kMapKindCount>& images, MapKind selected, bool litSelected);

    MapThumb* thumb(MapKind kind) const { return thumbs_[static_cast<std::size_t>(index(kind))]; }
    StageTab* litTab() const { return litTab_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void kindTapped(MapKind kind);
    void litTabTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<MapThumb*, kMapKindCount> thumbs_{};
    StageTab* litTab_ = nullptr;
};

}  // namespace corvane::stage
