/*
 * Builds the Help menu and the two windows it opens, one about the program and one listing its
 * shortcuts. The list is not written by hand: shortcutRows() gathers it from the window's menus
 * and actions when the dialog opens, and shortcutTableHtml() turns the rows into a table. Both
 * windows are opened without blocking and delete themselves when closed, so a caller must not keep
 * the pointer it gets back.
 */
#include "ui/dialogs/help_menu.h"

#include "product/product_info.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

QString productName() { return QString::fromUtf8(product::kName); }

// The ampersand marks the mnemonic in a menu text: "&Help" becomes "Help".
QString plainText(const QAction& action) {
    QString text = action.text();
    text.remove(u'&');
    return text;
}

void addRow(QList<ShortcutRow>& rows, QList<const QAction*>& seen, const QString& group, const QAction& action) {
    // Actions are told apart by address, not by text. The first call to list one decides its
    // group, and one without a shortcut is passed over.
    if (action.shortcut().isEmpty() || seen.contains(&action)) return;
    seen << &action;
    rows.append({group, plainText(action), action.shortcut().toString(QKeySequence::NativeText)});
}

void collectMenu(QList<ShortcutRow>& rows, QList<const QAction*>& seen, const QString& group, const QMenu& menu) {
    for (const QAction* action : menu.actions()) {
        // Entries of a submenu keep the group of the top menu they hang under, however deep they
        // are.
        if (action->menu()) collectMenu(rows, seen, group, *action->menu());
        else addRow(rows, seen, group, *action);
    }
}

QString shortcutTableHtml(const QList<ShortcutRow>& rows) {
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='3'>");
    QString group;
    for (const ShortcutRow& row : rows) {
        // A heading is written whenever the group differs from the row before, so rows of one
        // group must stand together or their heading would be repeated.
        if (row.group != group) {
            group = row.group;
            html += QStringLiteral("<tr><td colspan='2'><br><b>%1</b></td></tr>").arg(group.toHtmlEscaped());
        }
        // Both texts go into one arg() call, which fills the places in a single pass: a "%2"
        // inside a command's name is left as it is. Escaping keeps a "<" in a name from being read
        // as a tag.
        html += QStringLiteral("<tr><td style='padding-right:24px'>%1</td><td><b>%2</b></td></tr>")
                    .arg(row.command.toHtmlEscaped(), row.keys.toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

// The two Qt versions can differ: QT_VERSION_STR is fixed when the program is built, while
// qVersion() asks the library that is loaded.
QString aboutText() {
    return QStringLiteral(
               "<h3>%1 %2</h3>"
               "<p>Bakes ambient occlusion, height, normal, bump, roughness and cavity maps from one texture image. "
               "Everything runs on this computer.</p>"
               "<p>Built with Qt %3, running on Qt %4.</p>"
               "<p>Corvane is free software under the Apache License 2.0 (Apache-2.0).</p>"
               "<p><b>Licences of the parts it bundles and uses</b></p>"
               "<p>The Inter typeface, © The Inter Project Authors, is bundled under the SIL Open Font "
               "License 1.1 (OFL-1.1); its full text is under “Show Details…”.</p>"
               "<p>stb_image, © Sean Barrett, is built in under the MIT License (or as public domain).</p>"
               "<p>Qt, © The Qt Company Ltd and other contributors, is used under the GNU Lesser General "
               "Public License version 3 (LGPL-3.0); “About Qt” in the Help menu tells more.</p>")
        .arg(productName().toHtmlEscaped(), QString::fromUtf8(product::kVersion), QStringLiteral(QT_VERSION_STR),
             QString::fromUtf8(qVersion()));
}

QList<ShortcutRow> shortcutRows(QWidget& window) {
    QList<ShortcutRow> rows;
    QList<const QAction*> seen;
    if (const QMenuBar* bar = window.findChild<QMenuBar*>()) {
        for (const QAction* top : bar->actions()) {
            if (top->menu()) collectMenu(rows, seen, plainText(*top), *top->menu());
        }
    }
    // Runs after the menus, since a menu's actions can be children of the window too: those are
    // already in `seen` and stay under their menu. What remains are shortcuts found in no menu.
    for (const QAction* action : window.findChildren<QAction*>()) addRow(rows, seen, QStringLiteral("Window"), *action);
    return rows;
}

QDialog* showAbout(QWidget& window) {
    auto* box = new QMessageBox(&window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About ") + productName());
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText());
    QFile fontLicence(QStringLiteral(":/assets/fonts/LICENSE-Inter.txt"));
    // Setting a detailed text is what gives the box the “Show Details…” button that aboutText()
    // points to.
    if (fontLicence.open(QIODevice::ReadOnly)) box->setDetailedText(QString::fromUtf8(fontLicence.readAll()));
    box->setStandardButtons(QMessageBox::Close);
    box->open();
    return box;
}

QDialog* showKeyboardShortcuts(QWidget& window) {
    auto* dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    auto* layout = new QVBoxLayout(dialog);
    auto* table = new QLabel(shortcutTableHtml(shortcutRows(window)));
    table->setObjectName(QStringLiteral("shortcutTable"));
    table->setTextFormat(Qt::RichText);
    table->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea(dialog);
    // The scroll area takes ownership of the label, which was made without a parent.
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);
    // With no horizontal bar, a table wider than the view could not be reached, hence the minimum
    // widths set below.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // As wide as the widest row, unwrapped, with room for the scroll bar
    // beside it: a rich-text label's own size hint may be narrower.
    QTextDocument measure;
    // The same font as the label's, or the measured width would not fit the text as drawn.
    measure.setDefaultFont(table->font());
    measure.setHtml(table->text());
    const int tableWidth = static_cast<int>(std::ceil(measure.idealWidth()));
    table->setMinimumWidth(tableWidth);
    constexpr int kGapBeforeScrollBar = 12;
    // For a table 300 wide and a scroll bar of 14 this gives 300 + 12 + 14 = 326; without a frame,
    // frameWidth() adds nothing.
    scroll->setMinimumWidth(tableWidth + kGapBeforeScrollBar + scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth());
    dialog->resize(dialog->minimumSizeHint().width(), 560);
    dialog->open();
    return dialog;
}

void addHelpMenu(QMenuBar& bar, QWidget& window) {
    QMenu* help = bar.addMenu(QStringLiteral("&Help"));
    // The rows are collected at the moment of the click, so actions added after this menu are
    // listed as well.
    QAction* shortcuts = help->addAction(QStringLiteral("Keyboard shortcuts"), &window, [&window] { showKeyboardShortcuts(window); });
    shortcuts->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About ") + productName(), &window, [&window] { showAbout(window); });
    // On macOS the role moves the entry into the application menu, where users expect it;
    // elsewhere it stays here.
    about->setMenuRole(QAction::AboutRole);
    QAction* aboutQt = help->addAction(QStringLiteral("About Qt"), &window, [] { QApplication::aboutQt(); });
    aboutQt->setMenuRole(QAction::AboutQtRole);
}

}  // namespace corvane
