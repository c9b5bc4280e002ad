#include "ui/shell/studio_page.h"

#include "studio/studio_page_state.h"
#include "ui/shell/drop_hint.h"
#include "ui/shell/footer_bar.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/page_actions.h"
#include "ui/panel/settings_panel.h"
#include "ui/shell/source_transfer.h"
#include "ui/stage/map_strip.h"
#include "ui/stage/map_thumb.h"
#include "ui/stage/stage_area.h"
#include "ui/stage/stage_tab.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

StudioPage::StudioPage(StudioServices services, QWidget* parent, const QStringList& startFiles)
    : QWidget(parent), state_(std::make_unique<StudioPageState>(std::move(services))) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, theme::colour(theme::pageBackground));
    setPalette(p);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    header_ = new HeaderBar(*state_, this);
    page->addWidget(header_);

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    panel_ = new SettingsPanel(*state_, this);
    body->addWidget(panel_);
    stage_ = new StageArea(*state_, this);
    body->addWidget(stage_, 1);
    page->addLayout(body, 1);

    footer_ = new FooterBar(*state_, this);
    page->addWidget(footer_);

    actions_ = new PageActions(*state_, *this);
    connect(actions_->fit, &QAction::triggered, stage_, &StageArea::fitImage);
    connect(actions_->actualPixels, &QAction::triggered, stage_, &StageArea::showActualPixels);
    connect(actions_->tile, &QAction::toggled, stage_, &StageArea::setTiled);
    connect(actions_->splitView, &QAction::toggled, stage_, [this](bool split) {
        stage_->setSplit(split);
        // Asked for over the lit preview or the 3D view, the split shows at once.
        const StageView view = state_->view();
        if (split && (view == StageView::lit || view == StageView::view3d)) state_->setView(StageView::map);
    });
    connect(actions_->mapBeside3D, &QAction::toggled, stage_, [this](bool beside) {
        stage_->setMapBeside3D(beside);
        if (beside && state_->view() == StageView::lit) state_->setView(StageView::map);
    });
    stage::MapStrip& strip = stage_->strip();
    for (MapKind kind : kAllMapKinds) {
        const QAction& show = *actions_->showKind[static_cast<std::size_t>(index(kind))];
        strip.thumb(kind)->setToolTip(withShortcut(show.text(), show));
    }
    strip.litTab()->setToolTip(withShortcut(actions_->litPreview->text(), *actions_->litPreview));

    dropHint_ = new DropHint(this);
    setAcceptDrops(true);

    connect(state_.get(), &StudioPageState::changed, this, &StudioPage::rebuild);
    rebuild();
    state_->boot(startFiles);  // nobody waits for it
}

// A drop is a load: taken only when it holds a local file the codec reads
// and no bake runs, so the cursor refuses it otherwise. A file it would not
// read is named on the overlay while the drag lasts, and refused.
void StudioPage::dragEnterEvent(QDragEnterEvent* event) {
    const QStringList files = localFilesIn(event->mimeData());
    if (files.isEmpty() || state_->busy()) {
        event->ignore();
        return;
    }
    // The load takes the first file; the others are ignored.
    dragOpens_ = looksLikeASource(files.front());
    dropHint_->showFor(QFileInfo(files.front()).fileName(), dragOpens_);
    // Entered either way, so the overlay hears when the drag leaves; the
    // moves that follow say whether a drop is taken.
    if (dragOpens_) event->acceptProposedAction();
    else event->accept();
}

void StudioPage::dragMoveEvent(QDragMoveEvent* event) {
    // A bake may have started since the drag came in.
    if (state_->busy()) {
        dropHint_->hide();
        event->ignore();
        return;
    }
    if (!dragOpens_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void StudioPage::dragLeaveEvent(QDragLeaveEvent*) { dropHint_->hide(); }

void StudioPage::dropEvent(QDropEvent* event) {
    dropHint_->hide();
    const QStringList files = localFilesIn(event->mimeData());
    if (files.isEmpty() || state_->busy() || !looksLikeASource(files.front())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    state_->loadFiles(files);
}

StudioPage::~StudioPage() = default;

void StudioPage::rebuild() {
    header_->rebuild();
    panel_->rebuild();
    stage_->rebuild();
    footer_->rebuild();
    actions_->rebuild();
    showShortcutTips();
}

void StudioPage::showShortcutTips() {
    // After the panel's rebuild: the generate and export texts follow the kind.
    const auto tip = [](QPushButton& button, const QAction& action) {
        const QString text = withShortcut(button.text(), action);
        if (button.toolTip() != text) button.setToolTip(text);
    };
    tip(panel_->openButton(), *actions_->openTexture);
    tip(panel_->generateButton(), *actions_->generate);
    tip(panel_->generateAllButton(), *actions_->generateAll);
    tip(panel_->exportButton(), *actions_->exportMap);
    tip(panel_->exportAllButton(), *actions_->exportAll);
}

}  // namespace corvane
