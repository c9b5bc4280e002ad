#pragma once

#include "pipeline/export_maps.h"

#include <QDialog>

#include <vector>

class QFormLayout;
class QLabel;
class QComboBox;
class QLineEdit;
class QMenu;
class QSettings;

namespace corvane {

class StudioPageState;

/// The small dialog behind File ▸ "Export options…": one editor per row of
/// exportOptionRows(), named after the row (a line edit for text, a check
/// box for a truth, a spin box for a number, a drop-down for choices), the
/// pattern offered under the plain naming alone, and an example of the names
/// under it. OK keeps the dialog open and says why while the pattern cannot
/// name the files.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT

public:
    ExportOptionsDialog(const ExportOptions& options, QString sourceStem, QWidget* parent = nullptr);

    /// The options as the dialog shows them now.
    ExportOptions options() const;

    void accept() override;

private:
    void addPatternHelpers(QFormLayout& form);
    void showExample();
    void offerWhatFits();
    /// The options as the editors show them, switches that are not offered included.
    ExportOptions shownOptions() const;

    QString sourceStem_;
    std::vector<QWidget*> editors_;  ///< one per row of exportOptionRows(), in order
    QComboBox* naming_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLabel* example_;
    QLabel* problem_;
};

/// The export options remembered between runs, or the defaults.
ExportOptions rememberedExportOptions(QSettings& settings);
void rememberExportOptions(QSettings& settings, const ExportOptions& options);

/// Adds "Export options…" to `file`: it opens the dialog over `window`, and
/// what the dialog accepts goes to `state` and into `settings`. The options
/// remembered from the last run apply at once.
void addExportOptions(QMenu& file, QWidget& window, StudioPageState& state, QSettings& settings);

}  // namespace corvane
