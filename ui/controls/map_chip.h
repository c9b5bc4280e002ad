#pragma once

#include "pipeline/map_kind.h"

#include "ui/controls/checkable_button.h"

#include <QRgb>
#include <QString>

namespace corvane {

/// The colours of a tile in one state, as 0xAARRGGBB.
struct MapChipColours {
    QRgb fill;
    QRgb border;
    QRgb title;   ///< the short label
    QRgb status;  ///< "Ready" or "Not generated"

    friend bool operator==(const MapChipColours&, const MapChipColours&) = default;
};

/// Selection sets the fill, border and title; readiness sets the status line.
MapChipColours mapChipColours(bool selected, bool ready);

/// One tile of the output-map selector: the kind's short label above
/// "Ready" or "Not generated", coloured by selection. Always enabled. To a
/// screen reader a radio button, checked and selected when it is the
/// selected kind; a click emits `clicked` and leaves the selection to the
/// owner, who presents it.
class MapChip : public CheckableButton {
    Q_OBJECT

public:
    explicit MapChip(MapKind kind, QWidget* parent = nullptr);

    void present(bool selected, bool ready);

    MapKind kind() const { return kind_; }
    bool isSelected() const { return isChecked(); }
    bool isReady() const { return ready_; }
    /// The two lines the tile shows.
    QString titleText() const;
    QString statusText() const;

    /// Tiles are 1.2 times as wide as they are high.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MapKind kind_;
    bool ready_ = false;
};

}  // namespace corvane
