#pragma once

#include <QList>
#include <QString>

class QDialog;
class QMenuBar;
class QWidget;

namespace corvane {

/// Adds the Help menu at the end of `bar`: "Keyboard shortcuts", "About
/// Corvane" and "About Qt", whose dialogs open over `window`.
void addHelpMenu(QMenuBar& bar, QWidget& window);

/// The About box's text: name and version, the Qt it runs on, and the
/// licences of the bundled Inter font and of Qt.
QString aboutText();

/// One command of the keyboard-shortcuts list.
struct ShortcutRow {
    QString group;    ///< the menu it sits in, or "Window" for keys without a menu entry
    QString command;  ///< the action's text, without mnemonic marks
    QString keys;     ///< in the platform's own spelling
};

/// Every shortcut the window answers, read from its actions (so the list
/// cannot go stale): the menus' entries in menu order, then any other.
QList<ShortcutRow> shortcutRows(QWidget& window);

/// Opens the About box or the shortcuts list over `window` (not modal) and returns it.
QDialog* showAbout(QWidget& window);
QDialog* showKeyboardShortcuts(QWidget& window);

}  // namespace corvane
