/*
 * Turns the page state into what the strip, the stage and the caption show. Input from the strip
 * and the stage goes to the state, or to this widget's own view options; rebuild() then reads
 * everything afresh and hands it down. Several views can apply at once, so stageChild() and
 * caption() test the special cases in the same order: map beside 3D, then original against
 * prepared source, then source against map, then the plain view. A change to that order or its
 * conditions has to be made in both, or the caption will describe something else than the stage
 * shows.
 */
#include "ui/stage/stage_area.h"
#include "codec/qt_text.h"

#include "studio/studio_page_state.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/stage_content.h"
#include "ui/stage/stage_chrome.h"
#include "ui/stage/stage_surface.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// Both overloads turn a missing image into a null QImage, which the strip and the view inputs take
// to mean "no map".
QImage imageOf(const std::optional<DisplayImage>& image) { return image ? image->image : QImage(); }
QImage imageOf(const StudioPageState::ShownMap& shown) { return shown.image ? shown.image->image : QImage(); }

}  // namespace

StageArea::StageArea(StudioPageState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip_ = new stage::MapStrip(this);
    // The strip lines up with the stage below it rather than touching the panel and the window edge.
    auto* stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(stage::kStageSideMargin, 0, stage::kStageSideMargin, 0);
    stripRow->addWidget(strip_);
    column->addLayout(stripRow);

    stage_ = new stage::StageSurface(this);
    auto* stageRow = new QHBoxLayout;
    stageRow->setContentsMargins(stage::kStageSideMargin, 0, stage::kStageSideMargin, 0);
    stageRow->addWidget(stage_);
    // The stretch factor gives all spare height to the stage; the strip and the caption keep their
    // own.
    column->addLayout(stageRow, 1);

    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    caption_->setFont(theme::font(11.5));
    caption_->setContentsMargins(20, 8, 20, 10);
    // Captions carry text from the state, which must be shown literally and never be interpreted
    // as rich text.
    caption_->setTextFormat(Qt::PlainText);
    theme::setTextColour(*caption_, theme::captionText);
    column->addWidget(caption_);

    // These handlers only pass the request to the state. They do not rebuild, so the display
    // follows with the next rebuild().
    connect(strip_, &stage::MapStrip::kindTapped, this, [this](MapKind kind) { state_.selectKind(kind); });
    connect(strip_, &stage::MapStrip::litTabTapped, this, [this] { state_.toggleView(StageView::lit); });
    connect(strip_, &stage::MapStrip::view3dTabTapped, this, [this] { state_.toggleView(StageView::view3d); });
    connect(stage_, &stage::StageSurface::view3dLookChanged, this, &StageArea::setView3DLook);
    connect(stage_, &stage::StageSurface::view3dSaveRequested, this,
            [this](const QImage& picture) { state_.savePicture(picture, QStringLiteral("3D view"), QStringLiteral("-3d")); });
    connect(stage_, &stage::StageSurface::lightMoved, this, [this](QPointF position) { state_.setLightPos(position); });
    // A zoom changes the caption's percentage but not the content, so a full rebuild is not
    // needed.
    connect(stage_, &stage::StageSurface::zoomChanged, this, &StageArea::showCaption);

    // Comes last because it uses the strip, the stage and the caption label, which must all exist
    // by now.
    rebuild();
}

void StageArea::rebuild() {
    rebuildStrip();
    // The cache key identifies the image without comparing pixels; 0 stands for no source. Only a
    // different source resets the zoom, so baking a map or switching views leaves the user's zoom
    // alone.
    const qint64 sourceKey = state_.source() ? state_.source()->image.cacheKey() : 0;
    if (sourceKey != sourceKey_) {
        sourceKey_ = sourceKey;
        stage_->fitImage();
    }
    // The content must be presented before the caption is made, since showCaption() reads the
    // copies back from the stage.
    stage_->present(stageChild());
    showCaption();
}

void StageArea::showCaption() {
    QString captionText = caption();
    // The tiled view says so, where it shows copies: "· Tiled 3 × 3".
    const stage::StageContent& shown = stage_->content();
    // The count is read from the content on show, not from the tiled switch: the 3D view and
    // placeholder texts count as 1 and get no "Tiled" note even while tiling is on.
    const int copies = shown.kind == stage::StageContent::Kind::image ? shown.copies
                       : shown.kind == stage::StageContent::Kind::lit ? shown.lit.copies
                                                                      : 1;
    // One argument fills both markers, so 3 copies give "Tiled 3 × 3".
    if (copies > 1) captionText += QStringLiteral(" · Tiled %1 × %1").arg(copies);
    // The zoom, when it is not the fitted view, at the end: "· 200 %".
    if (const auto percent = stage_->zoomPercent()) captionText += QStringLiteral(" · %1 %").arg(*percent);
    if (showsPreview()) captionText += QStringLiteral(" · Preview");
    // Zooming and dragging call this often; skipping an unchanged text spares the label a new
    // layout.
    if (caption_->text() != captionText) caption_->setText(captionText);
}

void StageArea::setTiled(bool tiled) {
    if (tiled == tiled_) return;
    tiled_ = tiled;
    rebuild();
}

void StageArea::setSplit(bool split) {
    if (split == split_) return;
    split_ = split;
    // The two splits exclude each other, so turning one on clears the other. Turning one off
    // leaves the other as it was. The flag is set directly, not through the other setter, so there
    // is a single rebuild.
    if (split) beside3d_ = false;
    rebuild();
}

void StageArea::setMapBeside3D(bool beside) {
    if (beside == beside3d_) return;
    beside3d_ = beside;
    if (beside) split_ = false;
    rebuild();
}

bool StageArea::showsMapBeside3D() const {
    // The switch stays on while this is false: choosing the lit view or a kind with no map hides
    // the split, and it comes back once the conditions hold again.
    return beside3d_ && state_.view() != StageView::lit && state_.shownMap(state_.kind()).image;
}

bool StageArea::showsSplit() const {
    const bool imageView = state_.view() == StageView::source || state_.view() == StageView::map;
    // As with the other split, the user's choice in split_ outlives views that cannot show it.
    return split_ && imageView && state_.source() && state_.shownMap(state_.kind()).image;
}

void StageArea::setView3DLook(const stage::View3DLook& look) {
    // The stage's own look changes also arrive here, and a look equal to the current one stops
    // before the rebuild.
    if (look == view3dLook_) return;
    view3dLook_ = look;
    rebuild();
}

void StageArea::fitImage() { stage_->fitImage(); }

void StageArea::showActualPixels() { stage_->showActualPixels(); }

void StageArea::rebuildStrip() {
    std::array<QImage, kMapKindCount> images;
    for (MapKind kind : kAllMapKinds) images[static_cast<std::size_t>(index(kind))] = imageOf(state_.shownMap(kind));
    strip_->present(images, state_.kind(), state_.view() == StageView::lit, state_.view() == StageView::view3d);
}

// Builds the content from scratch each time, so fields a branch does not set keep their defaults
// and nothing is left over from the previous view. The early returns are in order of precedence.
stage::StageContent StageArea::stageChild() const {
    using Kind = stage::StageContent::Kind;
    stage::StageContent content;
    if (showsMapBeside3D()) {
        // The map as the map view shows it, and the material as the 3D view does: both follow a drag.
        const StudioPageState::ShownMap map = state_.shownMap(state_.kind());
        content.kind = Kind::image;
        content.image = map.image->image;
        content.size = map.size;
        content.live = map.preview;
        content.copies = tiled_ ? 3 : 1;
        // The content stays an image, with the 3D inputs added beside it, so the tiling and the
        // live flag apply to the map half.
        content.view3dBeside = true;
        content.view3d = view3dInputs();
        return content;
    }
    // Tested before showsSplit(), because in the Source view a prepared source with a baked map
    // meets both conditions, and the comparison with the original is to win.
    if (comparesPreparation()) {
        // The source as read left of the divider, as its steps leave it right.
        content.kind = Kind::image;
        content.image = state_.source()->image;
        content.splitImage = state_.originalSource()->image;
        content.copies = tiled_ ? 3 : 1;
        return content;
    }
    if (showsSplit()) {
        // The map as the map view shows it, a live preview during a drag included.
        const StudioPageState::ShownMap map = state_.shownMap(state_.kind());
        content.kind = Kind::image;
        content.image = map.image->image;
        content.size = map.size;
        content.live = map.preview;
        content.splitImage = state_.source()->image;
        content.copies = tiled_ ? 3 : 1;
        return content;
    }
    switch (state_.view()) {
        case StageView::source:
            if (state_.source()) {
                content.kind = Kind::image;
                content.image = state_.source()->image;
                content.copies = tiled_ ? 3 : 1;
            } else {
                content.text = QStringLiteral("Load a texture or an example");
            }
            break;
        case StageView::map:
            if (const StudioPageState::ShownMap map = state_.shownMap(state_.kind()); map.image) {
                content.kind = Kind::image;
                content.image = map.image->image;
                content.size = map.size;
                content.live = map.preview;
                content.copies = tiled_ ? 3 : 1;
            } else {
                content.text = QStringLiteral("Generate ") + toQString(label(state_.kind())) + QStringLiteral(" to see the map");
            }
            break;
        case StageView::lit: {
            content.kind = Kind::lit;
            stage::LitInputs& lit = content.lit;
            // Without a program the content is still of the lit kind, and its program keeps the
            // default value.
            if (state_.litProgram()) lit.program = state_.litProgram()->fragmentSource;
            lit.colourImage = imageOf(state_.source());
            // The bump map is preferred for the relief; the normal map is used only when there is
            // no bump image.
            lit.reliefImage = imageOf(state_.shownMap(MapKind::bump));
            if (lit.reliefImage.isNull()) {
                // The normal map is read by the convention it was baked with, not the panel's current switch.
                const StudioPageState::ShownMap normal = state_.shownMap(MapKind::normal);
                lit.reliefImage = imageOf(normal);
                // Set only in this fallback, as the green channel's direction matters for a normal
                // map and not for a bump map.
                lit.directXGreen = normal.bakedWith.directXGreen;
            }
            lit.occlusionImage = imageOf(state_.shownMap(MapKind::ao));
            lit.factorA = state_.litFactorA();
            lit.factorB = state_.litFactorB();
            lit.factorC = state_.litFactorC();
            lit.lightPos = state_.lightPos();
            lit.copies = tiled_ ? 3 : 1;
            break;
    }
    case StageView::view3d:
        content.kind = Kind::view3d;
        content.view3d = view3dInputs();
        break;
    }
    return content;
}

// Gathers the material for the full 3D view, for the half beside a map, and for the caption's note
// on missing maps. Maps not made yet go in as null images.
stage::View3DInputs StageArea::view3dInputs() const {
    stage::View3DInputs inputs;
    inputs.colour = imageOf(state_.source());
    inputs.normal = imageOf(state_.shownMap(MapKind::normal));
    inputs.roughness = imageOf(state_.shownMap(MapKind::roughness));
    inputs.occlusion = imageOf(state_.shownMap(MapKind::ao));
    inputs.cavity = imageOf(state_.shownMap(MapKind::cavity));
    inputs.height = imageOf(state_.shownMap(MapKind::height));
    // The map is read the way it was baked, as an engine told its convention would.
    inputs.directXGreen = state_.shownMap(MapKind::normal).bakedWith.directXGreen;
    inputs.look = view3dLook_;
    return inputs;
}

bool StageArea::comparesPreparation() const {
    // Needs the original as well as the prepared source, since stageChild() dereferences both once
    // this is true.
    return split_ && state_.view() == StageView::source && state_.sourcePrepared() && state_.originalSource();
}

QString StageArea::preparedCaption() const {
    const SourceSettings& made = state_.sourceSettings();
    QStringList steps;
    if (made.makeTileable) steps << QStringLiteral("made tileable");
    // Stored as a fraction and shown as a rounded percentage: 0.126 reads as 13 %. A value of 0
    // means the step was not applied and is not listed.
    if (made.delight > 0) steps << QStringLiteral("de-lit %1 %").arg(std::llround(made.delight * 100));
    QString text = QStringLiteral("Prepared source · ") + steps.join(QStringLiteral(", "));
    if (const auto& seam = state_.seamScores()) text += QStringLiteral(" · Seam ") + QString::fromStdString(seamText(*seam));
    return text;
}

// Gives the base text only; showCaption() appends tiling, zoom and preview notes. The first three
// tests mirror those in stageChild().
QString StageArea::caption() const {
    if (showsMapBeside3D()) {
        QString text = toQString(label(state_.kind())) + QStringLiteral(" | 3D · drag the 3D view to turn, Shift+drag to move the light");
        // Asks with the same inputs the 3D view receives, so the note matches what is drawn. An
        // empty answer adds no separator.
        if (const QString missing = stage::missingMapsText(view3dInputs()); !missing.isEmpty()) text += QStringLiteral(" · ") + missing;
        return text;
    }
    if (comparesPreparation()) return QStringLiteral("Original | ") + preparedCaption() + QStringLiteral(" · drag the divider to compare");
    if (showsSplit()) {
        return QStringLiteral("Source | ") + toQString(label(state_.kind())) + QStringLiteral(" · drag the divider to compare");
    }
    switch (state_.view()) {
        case StageView::source:
            if (state_.sourceInfo().isEmpty()) return QStringLiteral("Input");
            if (state_.sourcePrepared()) return preparedCaption() + QStringLiteral(" · ") + state_.sourceInfo();
            return QStringLiteral("Source · ") + state_.sourceInfo();
        case StageView::lit:
            return QStringLiteral("Lit material preview · click or drag to move the light");
        case StageView::view3d: {
            QString text = QStringLiteral("3D · drag to turn, Shift+drag to move the light, wheel to zoom");
            if (const QString missing = stage::missingMapsText(view3dInputs()); !missing.isEmpty()) text += QStringLiteral(" · ") + missing;
            return text;
    }
    case StageView::map:
        break;
    }
    // The caption describes the map on show, or the one a bake would make.
    const MapKind kind = state_.kind();
    const StudioPageState::ShownMap shown = state_.shownMap(kind);
    // A shown map is described by the settings it was baked with, which may differ from the
    // panel's after a later change. Without a map the current settings are used.
    const MapSettings& settings = shown.image ? shown.bakedWith : state_.settings(kind);
    return toQString(label(kind)) + QStringLiteral(" · ") + toQString(hint(kind, settings));
}

bool StageArea::showsPreview() const {
    const auto materialPreview = [this] {
        // These are the kinds view3dInputs() reads. A kind added there belongs here too, or its
        // preview would go unmarked.
        for (MapKind kind : {MapKind::normal, MapKind::roughness, MapKind::ao, MapKind::cavity, MapKind::height}) {
            if (state_.shownMap(kind).preview) return true;
        }
        return false;
    };
    // Both halves count: the selected map may be a kind the material does not use, such as bump,
    // so it is asked about separately.
    if (showsMapBeside3D()) return state_.shownMap(state_.kind()).preview || materialPreview();
    switch (state_.view()) {
        case StageView::source: return false;
        case StageView::map: return state_.shownMap(state_.kind()).preview;
        case StageView::lit: {
            // The lit view reads its relief and occlusion whatever kind is selected.
            const MapKind relief = state_.shownMap(MapKind::bump).image ? MapKind::bump : MapKind::normal;
            return state_.shownMap(relief).preview || state_.shownMap(MapKind::ao).preview;
    }
    case StageView::view3d: return materialPreview();
    }
    return false;
}

}  // namespace corvane
