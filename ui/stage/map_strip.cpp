/*
 * Lays out one thumbnail per map kind followed by two tabs, and turns clicks on them into the
 * strip's own signals. The children are built once in the constructor; after that present() hands
 * them images and selection, and resizeEvent() places them. A click is only reported here, so the
 * selection shown comes from the next present().
 */
#include "ui/stage/map_strip.h"

#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/stage_tab.h"

namespace corvane::stage {

MapStrip::MapStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kStripHeight);
    for (MapKind kind : kAllMapKinds) {
        auto* thumb = new MapThumb(kind, this);
        // The kind is captured by value because the loop variable is gone by the time of a click.
        connect(thumb, &MapThumb::clicked, this, [this, kind] { emit kindTapped(kind); });
        thumbs_[static_cast<std::size_t>(index(kind))] = thumb;
    }
    litTab_ = new StageTab(QStringLiteral("Lit preview"), QStringLiteral(":/assets/icons/sun.svg"), this);
    connect(litTab_, &StageTab::clicked, this, &MapStrip::litTabTapped);
    view3dTab_ = new StageTab(QStringLiteral("3D"), QStringLiteral(":/assets/icons/cube.svg"), this);
    connect(view3dTab_, &StageTab::clicked, this, &MapStrip::view3dTabTapped);
}

void MapStrip::present(const std::array<QImage, kMapKindCount>& images, MapKind selected, bool litSelected, bool view3dSelected) {
    for (MapKind kind : kAllMapKinds) thumb(kind)->present(images[static_cast<std::size_t>(index(kind))], kind == selected);
    litTab_->setSelected(litSelected);
    view3dTab_->setSelected(view3dSelected);
}

int MapStrip::tabsWidth() const { return litTab_->sizeHint().width() + kTileGap + view3dTab_->sizeHint().width(); }

// One gap is counted per tile, not one fewer: the last one separates the tiles from the tabs.
QSize MapStrip::sizeHint() const { return QSize(kMapKindCount * (96 + kTileGap) + tabsWidth(), kStripHeight); }

QSize MapStrip::minimumSizeHint() const { return QSize(kMapKindCount * (16 + kTileGap) + tabsWidth(), kStripHeight); }

void MapStrip::resizeEvent(QResizeEvent*) {
    // Placed by hand: the tiles share the width to the pixel, and the tab is
    // centred in the strip itself rather than in the tiles' band.
    const QSize tab3d = view3dTab_->sizeHint();
    const int tab3dLeft = width() - tab3d.width();
    view3dTab_->setGeometry(tab3dLeft, (height() - tab3d.height()) / 2, tab3d.width(), tab3d.height());
    const QSize tab = litTab_->sizeHint();
    const int tabLeft = tab3dLeft - kTileGap - tab.width();
    litTab_->setGeometry(tabLeft, (height() - tab.height()) / 2, tab.width(), tab.height());

    // What remains left of the tabs, less all gaps. The clamp gives tiles of zero width, not
    // negative, in a strip that is too narrow.
    const int tilesWidth = std::max(0, tabLeft - kTileGap - (kMapKindCount - 1) * kTileGap);
    const int tileHeight = kStripHeight - kTileTop - kTileBottom;
    for (int i = 0; i < kMapKindCount; ++i) {
        // Cumulative rounding spreads the leftover pixels over the tiles.
        const int left = i * tilesWidth / kMapKindCount + i * kTileGap;
        // With six kinds and 100 pixels the widths come out as 16, 17, 17, 16, 17, 17, which add
        // up to exactly 100.
        const int right = (i + 1) * tilesWidth / kMapKindCount + i * kTileGap;
        thumbs_[static_cast<std::size_t>(i)]->setGeometry(left, kTileTop, right - left, tileHeight);
    }
}

}  // namespace corvane::stage
