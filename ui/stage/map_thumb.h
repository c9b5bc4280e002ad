#pragma once

#include "pipeline/map_kind.h"
#include "ui/controls/checkable_button.h"
#include "ui/stage/fitted_image.h"

#include <QImage>

namespace corvane::stage {

/// One thumbnail tile of the map strip: the kind's baked map fitted into an
/// image well above its short label, outlined in the accent when selected.
/// A radio button to screen readers, selected with its kind; a click
/// anywhere on the tile emits `clicked` and leaves the selection to the owner.
class MapThumb : public CheckableButton {
    Q_OBJECT

public:
    explicit MapThumb(MapKind kind, QWidget* parent = nullptr);

    /// Shows `image` (null: an empty well). The same image again costs nothing.
    void present(const QImage& image, bool selected);

    MapKind kind() const { return kind_; }
    bool isSelected() const { return isChecked(); }
    /// The map image shown, shared with its owner; null when the well is empty.
    const QImage& image() const { return image_; }
    /// The prepared picture in the well.
    const FittedImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF wellRect() const;
    void preparePicture();

    MapKind kind_;
    QImage image_;
    FittedImage picture_;
    QRectF pictureRect_;  // where the picture is drawn
};

}  // namespace corvane::stage
