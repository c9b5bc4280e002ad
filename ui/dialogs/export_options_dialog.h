#pragma once

#include "pipeline/export_maps.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSettings;

namespace corvane {

class StudioPageState;

/// The small dialog behind File ▸ "Export options…": the file-name pattern
/// (with a one-click choice of the names game engines pick up), 16-bit height
/// and bump, the source as base colour, and the packed ORM file with its metalness. OK keeps the dialog
/// open and says why while the pattern cannot name the files.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT

public:
    ExportOptionsDialog(const ExportOptions& options, QString sourceStem, QWidget* parent = nullptr);

    /// The options as the dialog shows them now.
    ExportOptions options() const;

    void accept() override;

private:
    void showExample();

    QString sourceStem_;
    QLineEdit* pattern_;
    QLabel* example_;
    QLabel* problem_;
    QCheckBox* depth16_;
    QCheckBox* baseColour_;
    QCheckBox* orm_;
    QDoubleSpinBox* metalness_;
};

/// The export options remembered between runs, or the defaults.
ExportOptions rememberedExportOptions(QSettings& settings);
void rememberExportOptions(QSettings& settings, const ExportOptions& options);

/// Adds "Export options…" to `file`: it opens the dialog over `window`, and
/// what the dialog accepts goes to `state` and into `settings`. The options
/// remembered from the last run apply at once.
void addExportOptions(QMenu& file, QWidget& window, StudioPageState& state, QSettings& settings);

}  // namespace corvane
