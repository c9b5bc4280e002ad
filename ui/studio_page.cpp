/*
 * Lays out the page as a header, a row of settings panel and stage, and a footer, all built on the
 * one state object the page owns. Each changed signal from that state rebuilds all four.
 */
#include "ui/studio_page.h"

#include "studio/studio_page_state.h"
#include "ui/footer_bar.h"
#include "ui/header_bar.h"
#include "ui/settings_panel.h"
#include "ui/stage/stage_area.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

StudioPage::StudioPage(StudioServices services, QWidget* parent)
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

    connect(state_.get(), &StudioPageState::changed, this, &StudioPage::rebuild);
    rebuild();
    // Comes last, so that changes announced during the boot find the connection made and all four
    // parts in place for rebuild().
    state_->boot();  // nobody waits for it
}

// Defined here because deleting the state needs its complete type, which this file includes.
StudioPage::~StudioPage() = default;

void StudioPage::rebuild() {
    ++rebuilds_;
    header_->rebuild();
    panel_->rebuild();
    stage_->rebuild();
    footer_->rebuild();
}

}  // namespace corvane
