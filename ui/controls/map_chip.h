#pragma once

#include "pipeline/map_kind.h"

#include <QRgb>
#include <QString>
#include "ui/controls/tap_target.h"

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
/// "Ready" or "Not generated", coloured by selection. Always enabled.
class MapChip : public TapTarget {
    Q_OBJECT

public:
    explicit MapChip(MapKind kind, QWidget* parent = nullptr);

    void present(bool selected, bool ready);

    MapKind kind() const { return kind_; }
    bool isSelected() const { return selected_; }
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
    bool selected_ = false;
    bool ready_ = false;
};

}  // namespace corvane
