#include "ui/shell/page_actions.h"

#include "codec/qt_text.h"
#include "studio/studio_page_state.h"
#include "ui/shell/source_transfer.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QWidget>

namespace corvane {

namespace {

// The maps are picked by the digits 1 to 6, in the strip's order. Bare keys,
// like L, D, S and T: the window has no text field to type them into, and no
// desktop reserves them; Ctrl+Alt+digit would be AltGr+digit on Windows
// (it types ², ³, {, [ on many European layouts), and Ctrl+digit is taken by
// the zoom.
QKeySequence kindKey(MapKind kind) { return QKeySequence(Qt::Key_1 + index(kind)); }

}  // namespace

PageActions::PageActions(StudioPageState& state, QWidget& page) : QObject(&page), state_(state) {
    openTexture = make(QStringLiteral("Open texture…"), page);
    openTexture->setShortcut(QKeySequence::Open);
    connect(openTexture, &QAction::triggered, this, [this] { state_.pickFile(); });

    openSettings = make(QStringLiteral("Open settings…"), page);
    connect(openSettings, &QAction::triggered, this, [this] { state_.openSettings(); });
    saveSettings = make(QStringLiteral("Save settings…"), page);
    connect(saveSettings, &QAction::triggered, this, [this] { state_.saveSettings(); });

    exportMap = make(QStringLiteral("Export…"), page);
    exportMap->setShortcut(QKeySequence::Save);
    connect(exportMap, &QAction::triggered, this, [this] { state_.exportMap(); });

    // The platform's Save As key is empty on desktops without a theme, so it is given outright.
    exportAll = make(QStringLiteral("Export all maps…"), page);
    exportAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(exportAll, &QAction::triggered, this, [this] { state_.exportAll(); });

    undo = make(QStringLiteral("Undo"), page);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, this, [this] { state_.undo(); });
    // Given outright: the platform's Redo key is Ctrl+Y on some desktops.
    redo = make(QStringLiteral("Redo"), page);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(redo, &QAction::triggered, this, [this] { state_.redo(); });

    copyCommandLine = make(QStringLiteral("Copy command line"), page);
    copyCommandLine->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyCommandLine, &QAction::triggered, this, [this] { state_.copyCommandLine(); });

    paste = make(QStringLiteral("Paste"), page);
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [this] {
        if (!state_.busy()) loadSourceFrom(QGuiApplication::clipboard()->mimeData(), state_);
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &PageActions::rebuild);

    showSource = make(QStringLiteral("Source"), page);
    showSource->setShortcut(QKeySequence(Qt::Key_S));
    connect(showSource, &QAction::triggered, this, [this] { state_.setView(StageView::source); });

    for (MapKind kind : kAllMapKinds) {
        QAction* action = make(toQString(label(kind)), page);
        action->setShortcut(kindKey(kind));
        connect(action, &QAction::triggered, this, [this, kind] { state_.selectKind(kind); });
        showKind[static_cast<std::size_t>(index(kind))] = action;
    }

    litPreview = make(QStringLiteral("Lit preview"), page);
    litPreview->setShortcut(QKeySequence(Qt::Key_L));
    connect(litPreview, &QAction::triggered, this, [this] { state_.toggleView(StageView::lit); });

    view3d = make(QStringLiteral("3D view"), page);
    view3d->setShortcut(QKeySequence(Qt::Key_D));
    connect(view3d, &QAction::triggered, this, [this] { state_.toggleView(StageView::view3d); });

    fit = make(QStringLiteral("Fit"), page);
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    actualPixels = make(QStringLiteral("Actual pixels"), page);
    actualPixels->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    tile = make(QStringLiteral("Tile 3 × 3"), page);
    tile->setShortcut(QKeySequence(Qt::Key_T));
    tile->setCheckable(true);
    splitView = make(QStringLiteral("Split view"), page);
    splitView->setShortcut(QKeySequence(Qt::Key_V));
    splitView->setCheckable(true);
    mapBeside3D = make(QStringLiteral("Split view · Map | 3D"), page);
    mapBeside3D->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_V));
    mapBeside3D->setCheckable(true);
    // One split at a time: turning one on turns the other off.
    connect(splitView, &QAction::toggled, this, [this](bool on) {
        if (on) mapBeside3D->setChecked(false);
    });
    connect(mapBeside3D, &QAction::toggled, this, [this](bool on) {
        if (on) splitView->setChecked(false);
    });

    generate = make(QString(), page);
    generate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(generate, &QAction::triggered, this, [this] { state_.generate(false); });

    generateAll = make(QStringLiteral("Generate all maps"), page);
    generateAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    connect(generateAll, &QAction::triggered, this, [this] { state_.generate(true); });

    bakeOnOpen = make(QStringLiteral("Bake all maps on open"), page);
    bakeOnOpen->setCheckable(true);
    connect(bakeOnOpen, &QAction::toggled, this, [this](bool on) { state_.setBakeOnOpen(on); });

    rebuild();
}

QAction* PageActions::make(const QString& text, QWidget& page) {
    auto* action = new QAction(text, this);
    action->setShortcutVisibleInContextMenu(true);
    page.addAction(action);  // the shortcut works in the window even without a menu bar
    return action;
}

void PageActions::rebuild() {
    // The panel's rules: no new source and no bake while one runs; export only what exists.
    const bool busy = state_.busy();
    const MapKind kind = state_.kind();
    openTexture->setEnabled(!busy);
    paste->setEnabled(!busy && offersSource(QGuiApplication::clipboard()->mimeData()));
    exportMap->setEnabled(state_.hasResult(kind));
    exportAll->setEnabled(state_.hasAnyMapPixels());
    generate->setText(QStringLiteral("Generate ") + toQString(label(kind)));
    generate->setEnabled(!busy);
    generateAll->setEnabled(!busy);
    undo->setEnabled(state_.canUndo());
    redo->setEnabled(state_.canRedo());
}

QString withShortcut(const QString& text, const QAction& action) {
    const QString keys = action.shortcut().toString(QKeySequence::NativeText);
    if (keys.isEmpty()) return text;
    return text + QStringLiteral(" (") + keys + u')';
}

}  // namespace corvane
