#pragma once

#include "studio/services.h"

#include <QWidget>

#include <memory>

namespace corvane {

class DropHint;
class FooterBar;
class HeaderBar;
class PageActions;
class SettingsPanel;
class StageArea;
class StudioPageState;

/// The application's only page: header, settings panel, stage area and
/// footer, all rebuilt from the page state whenever it announces a change.
/// A file dropped anywhere on it is loaded as "Open texture…" would.
class StudioPage : public QWidget {
    Q_OBJECT

public:
    /// Creates the state from `services` and starts it: the shader, then the
    /// first of `startFiles` (the files the program was asked to open), else
    /// the first example.
    explicit StudioPage(StudioServices services, QWidget* parent = nullptr, const QStringList& startFiles = {});
    ~StudioPage() override;

    StudioPageState& state() const { return *state_; }
    HeaderBar& header() const { return *header_; }
    SettingsPanel& panel() const { return *panel_; }
    StageArea& stage() const { return *stage_; }
    FooterBar& footer() const { return *footer_; }
    /// The page's commands with their shortcuts, for the menu bar.
    PageActions& actions() const { return *actions_; }
    const DropHint& dropHint() const { return *dropHint_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();
    void showShortcutTips();

    std::unique_ptr<StudioPageState> state_;
    HeaderBar* header_;
    SettingsPanel* panel_;
    StageArea* stage_;
    FooterBar* footer_;
    PageActions* actions_;
    DropHint* dropHint_;
    bool dragOpens_ = false;  ///< the file of the drag under way is one the codec reads
};

}  // namespace corvane
