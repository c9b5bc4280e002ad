#pragma once

#include "studio/services.h"

#include <QWidget>

#include <memory>

namespace corvane {

class FooterBar;
class HeaderBar;
class PageActions;
class SettingsPanel;
class StageArea;
class StudioPageState;

/// The application's only page: header, settings panel, stage area and
/// footer, all rebuilt from the page state whenever it announces a change.
class StudioPage : public QWidget {
    Q_OBJECT

public:
    /// Creates the state from `services` and starts it (shader, first example).
    explicit StudioPage(StudioServices services, QWidget* parent = nullptr);
    ~StudioPage() override;

    StudioPageState& state() const { return *state_; }
    HeaderBar& header() const { return *header_; }
    SettingsPanel& panel() const { return *panel_; }
    StageArea& stage() const { return *stage_; }
    FooterBar& footer() const { return *footer_; }
    /// The page's commands with their shortcuts, for the menu bar.
    PageActions& actions() const { return *actions_; }

private:
    void rebuild();
    void showShortcutTips();

    std::unique_ptr<StudioPageState> state_;
    HeaderBar* header_;
    SettingsPanel* panel_;
    StageArea* stage_;
    FooterBar* footer_;
    PageActions* actions_;
};

}  // namespace corvane
