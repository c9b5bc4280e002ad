#include "ui/stage/map_strip.h"

#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/stage_tab.h"

namespace corvane::stage {

MapStrip::MapStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kStripHeight);
    for (MapKind kind : kAllMapKinds) {
        auto* thumb = new MapThumb(kind, this);
        connect(thumb, &MapThumb::tapped, this, [this, kind] { emit kindTapped(kind); });
        thumbs_[static_cast<std::size_t>(index(kind))] = thumb;
    }
    litTab_ = new StageTab(QStringLiteral("Lit preview"), QStringLiteral(":/assets/icons/sun.svg"), this);
    connect(litTab_, &StageTab::tapped, this, &MapStrip::litTabTapped);
}

void MapStrip::present(const std::array<QImage, kMapKindCount>& images, MapKind selected, bool litSelected) {
    for (MapKind kind : kAllMapKinds) thumb(kind)->present(images[static_cast<std::size_t>(index(kind))], kind == selected);
    litTab_->setSelected(litSelected);
}

QSize MapStrip::sizeHint() const { return QSize(6 * 96 + 6 * kTileGap + litTab_->sizeHint().width(), kStripHeight); }

QSize MapStrip::minimumSizeHint() const { return QSize(6 * 16 + 6 * kTileGap + litTab_->sizeHint().width(), kStripHeight); }

void MapStrip::resizeEvent(QResizeEvent*) {
    // Placed by hand: the tiles share the width to the pixel, and the tab is
    // centred in the strip itself rather than in the tiles' band.
    const QSize tab = litTab_->sizeHint();
    const int tabLeft = width() - tab.width();
    litTab_->setGeometry(tabLeft, (height() - tab.height()) / 2, tab.width(), tab.height());

    const int tilesWidth = std::max(0, tabLeft - kTileGap - (kMapKindCount - 1) * kTileGap);
    const int tileHeight = kStripHeight - kTileTop - kTileBottom;
    for (int i = 0; i < kMapKindCount; ++i) {
        // Cumulative rounding spreads the leftover pixels over the tiles.
        const int left = i * tilesWidth / kMapKindCount + i * kTileGap;
        const int right = (i + 1) * tilesWidth / kMapKindCount + i * kTileGap;
        thumbs_[static_cast<std::size_t>(i)]->setGeometry(left, kTileTop, right - left, tileHeight);
    }
}

}  // namespace corvane::stage
