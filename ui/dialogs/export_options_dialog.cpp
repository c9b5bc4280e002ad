/*
 * Lets the user edit the export options, and carries them between the dialog, the studio state and
 * the settings. The table exportOptionRows() drives it all: its rows give the editors, their
 * labels, ranges and settings keys, and editors_ runs parallel to it, so index i means the same
 * option in both. A change in an editor leads to showExample() or offerWhatFits(), which read the
 * editors afresh through shownOptions(). What leaves the dialog goes through options(), where
 * switches that are greyed out count as off.
 */
#include "ui/dialogs/export_options_dialog.h"

#include "codec/map_export.h"
#include "codec/qt_text.h"
#include "pipeline/value_kinds.h"
#include "studio/studio_page_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace corvane {

ExportOptionsDialog::ExportOptionsDialog(const ExportOptions& options, QString sourceStem, QWidget* parent)
    : QDialog(parent), sourceStem_(std::move(sourceStem)) {
    setWindowTitle(QStringLiteral("Export options"));
    setObjectName(QStringLiteral("exportOptionsDialog"));

    // The example and the reason grow downwards, never the dialog's width,
    // however long the pattern being typed.
    example_ = new QLabel(this);
    example_->setObjectName(QStringLiteral("nameExample"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("nameProblem"));
    problem_->hide();
    for (QLabel* label : {example_, problem_}) {
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    auto* form = new QFormLayout;
    for (const ExportOptionRow& row : exportOptionRows()) {
        QWidget* editor = nullptr;
        // The kind of member pointer the row holds picks the editor. `text` stays in scope down
        // the chain, so the next branch takes the text rows without choices, and what is left
        // after the truths must be a number.
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member); text && !row.choices.empty()) {
            auto* choice = new QComboBox(this);
            for (const Choice& c : row.choices) choice->addItem(toQString(c.label), toQString(c.value));
            // findData() gives -1 for a value that is not among the choices; the first choice is
            // shown then, rather than an empty box. The signal is connected after this, so filling
            // the box does not run showExample().
            choice->setCurrentIndex(std::max(0, choice->findData(QString::fromStdString(options.*(*text)))));
            form->addRow(toQString(row.dialogLabel), choice);
            connect(choice, &QComboBox::currentIndexChanged, this, &ExportOptionsDialog::showExample);
            editor = choice;
        } else if (text) {
            auto* edit = new QLineEdit(QString::fromStdString(options.*(*text)), this);
            form->addRow(toQString(row.dialogLabel), edit);
            editor = edit;
        } else if (const auto truth = std::get_if<bool ExportOptions::*>(&row.member)) {
            auto* box = new QCheckBox(toQString(row.dialogLabel), this);
            box->setChecked(options.*(*truth));
            form->addRow(QString(), box);
            connect(box, &QCheckBox::toggled, this, &ExportOptionsDialog::offerWhatFits);
            editor = box;
        } else {
            auto* spin = new QDoubleSpinBox(this);
            // The range comes before the value, because setValue() clamps to the range in force
            // and a new spin box has 0 to 99.99. The value is also rounded to two decimals, so
            // 0.333 reads back as 0.33.
            spin->setRange(row.min, row.max);
            spin->setDecimals(2);
            // Twenty steps cross the range: from 0 to 2 a step is 0.1.
            spin->setSingleStep((row.max - row.min) / 20);
            spin->setValue(options.*std::get<double ExportOptions::*>(row.member));
            form->addRow(toQString(row.dialogLabel), spin);
            editor = spin;
        }
        // The row's name is how findChild() finds an editor again, for enabledBy below and for the
        // compression in offerWhatFits().
        editor->setObjectName(toQString(row.name));
        editors_.push_back(editor);
        // The table must hold both rows, "naming" with choices and "namePattern" without: the
        // casts rely on it, and the code after the loop uses both pointers unchecked.
        if (row.name == "naming") naming_ = static_cast<QComboBox*>(editor);
        if (row.name == "namePattern") {
            pattern_ = static_cast<QLineEdit*>(editor);
            // Called inside the loop so that the example and the reason land right under the
            // pattern's row.
            addPatternHelpers(*form);
        }
    }
    // The pattern names the files under the plain naming alone.
    const auto offerPattern = [this] { pattern_->setEnabled(naming_->currentData().toString() == QLatin1String("plain")); };
    // Connecting runs nothing by itself, so the starting state is set by hand.
    offerPattern();
    connect(naming_, &QComboBox::currentIndexChanged, this, offerPattern);
    // A dependent option is offered only while the option it needs is on.
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const ExportOptionRow& row = exportOptionRows()[i];
        if (row.enabledBy.empty()) continue;
        // Looked up after all the editors exist, so a row may come before the one it depends on.
        // enabledBy must name a truth row, since the result is used without a check.
        auto* needed = findChild<QCheckBox*>(toQString(row.enabledBy));
        editors_[i]->setEnabled(needed->isChecked());
        connect(needed, &QCheckBox::toggled, editors_[i], &QWidget::setEnabled);
    }
    offerWhatFits();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(pattern_, &QLineEdit::textChanged, this, &ExportOptionsDialog::showExample);
    showExample();
}

void ExportOptionsDialog::addPatternHelpers(QFormLayout& form) {
    pattern_->setToolTip(QStringLiteral("{source}: the source's name · {map}: the map's file stem · {suffix}: its short name"));
    form.addRow(QString(), example_);
    form.addRow(QString(), problem_);
}

// A switch the other choices leave no room for (16-bit height and bump in
// a TGA) is not offered, and counts as off; a choice that changes no file is
// greyed out.
void ExportOptionsDialog::offerWhatFits() {
    const ExportOptions chosen = shownOptions();
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const ExportOptionRow& row = exportOptionRows()[i];
        const auto truth = std::get_if<bool ExportOptions::*>(&row.member);
        // Rows with enabledBy follow their own check box; setting them here too would let the two
        // rules overwrite each other.
        if (!truth || !row.enabledBy.empty()) continue;
        ExportOptions with = chosen;
        // Tried as if it were on, whether it is ticked or not: the question is whether it could
        // be. Greying out leaves the tick alone, so a ticked switch comes back ticked once the
        // other choices make room for it.
        with.*(*truth) = true;
        editors_[i]->setEnabled(!exportOptionsProblem(with));
    }
    // The compression changes PNG files alone: with none written, it is greyed out.
    if (auto* compression = findChild<QComboBox*>(QStringLiteral("compression"))) compression->setEnabled(compressionChangesBytes(chosen));
}

ExportOptions ExportOptionsDialog::options() const {
    ExportOptions options = shownOptions();
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        // A box can be ticked and greyed out at once, when its format was changed after the tick.
        // shownOptions() then still says true, and this makes it false. Text and numbers keep
        // their value even when their editor is disabled.
        if (const auto truth = std::get_if<bool ExportOptions::*>(&exportOptionRows()[i].member); truth && !editors_[i]->isEnabled()) {
            options.*(*truth) = false;
        }
    }
    return options;
}

ExportOptions ExportOptionsDialog::shownOptions() const {
    ExportOptions options;
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const ExportOptionRow::Member& member = exportOptionRows()[i].member;
        if (const auto text = std::get_if<std::string ExportOptions::*>(&member)) {
            // Both kinds of text editor stand behind the same member type, so the widget itself is
            // asked which it is. A drop-down gives its item's data, the stored value, not the
            // label on show.
            if (const auto* choice = qobject_cast<QComboBox*>(editors_[i])) {
                options.*(*text) = choice->currentData().toString().toStdString();
            } else {
                options.*(*text) = static_cast<QLineEdit*>(editors_[i])->text().toStdString();
            }
        } else if (const auto truth = std::get_if<bool ExportOptions::*>(&member)) {
            options.*(*truth) = static_cast<QCheckBox*>(editors_[i])->isChecked();
        } else {
            options.*std::get<double ExportOptions::*>(member) = static_cast<QDoubleSpinBox*>(editors_[i])->value();
        }
    }
    return options;
}

void ExportOptionsDialog::showExample() {
    const ExportOptions shown = shownOptions();
    const std::string stem = sourceStem_.toStdString();
    // Before the early return, so the switches follow the choices even while the pattern cannot
    // name the files.
    offerWhatFits();
    // A bad name just empties the example while the user types; the reason appears when accept()
    // refuses it, and goes once the names work again.
    if (namingProblem(shown, stem)) {
        example_->clear();
        return;
    }
    problem_->hide();
    example_->setText(QStringLiteral("For example %1, %2")
                          .arg(QString::fromStdString(exportFileName(shown, stem, MapKind::height)),
                               QString::fromStdString(exportFileName(shown, stem, MapKind::roughness))));
}

void ExportOptionsDialog::accept() {
    // Refused here, before anything is written under such a name or in a
    // format a chosen material cannot read.
    std::optional<std::string> problem = namingProblem(options(), sourceStem_.toStdString());
    if (!problem) problem = exportOptionsProblem(options());
    if (problem) {
        QString reason = QString::fromStdString(*problem);
        // The reason must not be empty. A problem worded "no name" would be shown as "No name."
        reason[0] = reason[0].toUpper();
        problem_->setText(reason + u'.');
        problem_->show();
        // Without QDialog::accept() the dialog stays open and accepted() is not emitted, so the
        // state keeps its earlier options.
        return;
    }
    QDialog::accept();
}

// Starts from the defaults and overwrites them row by row, so one unusable entry does not cost the
// others. A number that cannot be read converts to 0 and is then clamped: in a range from 1 to 4
// it becomes 1.
ExportOptions rememberedExportOptions(QSettings& settings) {
    ExportOptions options;
    for (const ExportOptionRow& row : exportOptionRows()) {
        const QString key = toQString(row.settingsKey);
        if (!settings.contains(key)) continue;  // the default stands
        const QVariant value = settings.value(key);
        // A choice edited by hand that is none of its values leaves the default.
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
            const std::string chosen = value.toString().toStdString();
            if (!exportTextRefusal(row, chosen)) options.*(*text) = chosen;
        } else if (const auto truth = std::get_if<bool ExportOptions::*>(&row.member)) {
            // An INI file hands back text; QVariant reads "false", "0" and an empty text as false
            // and other text as true.
            options.*(*truth) = value.toBool();
        } else {
            // A number outside the range comes back inside it.
            options.*std::get<double ExportOptions::*>(row.member) = std::clamp(value.toDouble(), row.min, row.max);
        }
    }
    return options;
}

void rememberExportOptions(QSettings& settings, const ExportOptions& options) {
    for (const ExportOptionRow& row : exportOptionRows()) {
        const QString key = toQString(row.settingsKey);
        std::visit(
            [&](auto member) {
                // The branch is chosen at compile time because QVariant takes a bool or a double
                // as it is, but not a std::string.
                if constexpr (std::is_same_v<decltype(member), std::string ExportOptions::*>) {
                    settings.setValue(key, QString::fromStdString(options.*member));
                } else {
                    settings.setValue(key, options.*member);
                }
            },
            row.member);
    }
    // Written out now rather than at some later turn of the event loop, so a crash after this does
    // not lose the choice.
    settings.sync();
}

// The remembered options are applied before the signal is connected, so loading them does not
// write them straight back. The connections hold references to the window, the state and the
// settings, so the settings must live as long as the window and the state can still signal.
void addExportOptions(QMenu& file, QWidget& window, StudioPageState& state, QSettings& settings) {
    // A remembered pattern the source cannot use (edited by hand) leaves the defaults.
    state.setExportOptions(rememberedExportOptions(settings));
    // Whatever sets them, the dialog or a settings file, the last options are the ones remembered.
    QObject::connect(&state, &StudioPageState::exportOptionsChanged, &window,
                     [&settings](const ExportOptions& options) { rememberExportOptions(settings, options); });
    QAction* action = file.addAction(QStringLiteral("Export options…"));
    QObject::connect(action, &QAction::triggered, &window, [&window, &state] {
        auto* dialog = new ExportOptionsDialog(state.exportOptions(), state.sourceStem(), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the result is collected here. The dialog is still alive at
        // this point; WA_DeleteOnClose deletes it afterwards.
        QObject::connect(dialog, &QDialog::accepted, &state, [dialog, &state] {
            state.setExportOptions(dialog->options());
        });
        dialog->open();
    });
}

}  // namespace corvane
