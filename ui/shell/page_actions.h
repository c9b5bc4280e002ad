#pragma once

#include "pipeline/map_kind.h"

#include <QObject>

#include <array>

class QAction;
class QWidget;

namespace corvane {

class StudioPageState;

/// The page's commands as actions with their shortcuts: what the menu bar
/// lists and the panel's tooltips name. Each runs the same operation of the
/// page state as its button or tile, and is enabled by the same rule; the
/// shortcuts work wherever the window has focus, with or without a menu bar.
class PageActions : public QObject {
    Q_OBJECT

public:
    /// Makes the actions and adds them to `page`, the widget whose window they serve.
    PageActions(StudioPageState& state, QWidget& page);

    /// Brings texts and enabled states up to date with the state.
    void rebuild();

    // File
    QAction* openTexture;
    QAction* openSettings;
    QAction* saveSettings;
    QAction* exportMap;
    QAction* exportAll;
    // Edit
    QAction* undo;
    QAction* redo;
    QAction* copyCommandLine;
    QAction* paste;  ///< a file or image from the clipboard; disabled when it holds neither
    // View
    QAction* showSource;
    std::array<QAction*, kMapKindCount> showKind;  ///< in MapKind order
    QAction* litPreview;
    QAction* view3d;
    // View: how the stage frames the picture; the page connects them to its stage.
    QAction* fit;
    QAction* actualPixels;
    QAction* tile;  ///< checkable
    QAction* splitView;    ///< checkable: the source beside the map
    QAction* mapBeside3D;  ///< checkable: the map beside the material in 3D
    // Map
    QAction* generate;
    QAction* generateAll;
    QAction* bakeOnOpen;  ///< checkable; the menu bar remembers it

private:
    QAction* make(const QString& text, QWidget& page);

    StudioPageState& state_;
};

/// `text` followed by the action's shortcut in the platform's own spelling,
/// "Generate all maps (Ctrl+Shift+G)"; just `text` when it has none.
QString withShortcut(const QString& text, const QAction& action);

}  // namespace corvane
