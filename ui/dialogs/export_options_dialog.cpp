#include "ui/dialogs/export_options_dialog.h"

#include "studio/studio_page_state.h"

#include <QCheckBox>
#include <QAction>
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

namespace corvane {

namespace {

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QString kPatternKey = QStringLiteral("export/namePattern");
const QString kDepth16Key = QStringLiteral("export/depth16");
const QString kBaseColourKey = QStringLiteral("export/baseColour");
const QString kOrmKey = QStringLiteral("export/orm");
const QString kMetalnessKey = QStringLiteral("export/metalness");

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(const ExportOptions& options, QString sourceStem, QWidget* parent)
    : QDialog(parent), sourceStem_(std::move(sourceStem)) {
    setWindowTitle(QStringLiteral("Export options"));
    setObjectName(QStringLiteral("exportOptionsDialog"));

    pattern_ = new QLineEdit(QString::fromStdString(options.namePattern), this);
    pattern_->setObjectName(QStringLiteral("namePattern"));
    pattern_->setToolTip(QStringLiteral("{source}: the source's name · {map}: the map's file stem · {suffix}: its short name"));
    auto* plainNames = new QPushButton(QStringLiteral("Plain names"), this);
    plainNames->setObjectName(QStringLiteral("plainNames"));
    auto* engineNames = new QPushButton(QStringLiteral("Game engine names"), this);
    engineNames->setObjectName(QStringLiteral("engineNames"));
    connect(plainNames, &QPushButton::clicked, this, [this] { pattern_->setText(qtext(kDefaultNamePattern)); });
    connect(engineNames, &QPushButton::clicked, this, [this] { pattern_->setText(qtext(kEngineNamePattern)); });
    auto* choices = new QHBoxLayout;
    choices->addWidget(plainNames);
    choices->addWidget(engineNames);
    choices->addStretch();

    example_ = new QLabel(this);
    example_->setObjectName(QStringLiteral("nameExample"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("nameProblem"));
    problem_->setWordWrap(true);
    problem_->hide();

    depth16_ = new QCheckBox(QStringLiteral("Height and bump as 16-bit grey PNG"), this);
    depth16_->setObjectName(QStringLiteral("depth16"));
    depth16_->setChecked(options.depth16);
    baseColour_ = new QCheckBox(QStringLiteral("Also write the source as base colour"), this);
    baseColour_->setObjectName(QStringLiteral("baseColour"));
    baseColour_->setChecked(options.baseColour);
    orm_ = new QCheckBox(QStringLiteral("Packed ORM file (occlusion, roughness, metalness)"), this);
    orm_->setObjectName(QStringLiteral("orm"));
    orm_->setChecked(options.orm);
    metalness_ = new QDoubleSpinBox(this);
    metalness_->setObjectName(QStringLiteral("metalness"));
    metalness_->setRange(0, 1);
    metalness_->setSingleStep(0.05);
    metalness_->setDecimals(2);
    metalness_->setValue(options.metalness);
    metalness_->setEnabled(options.orm);
    connect(orm_, &QCheckBox::toggled, metalness_, &QWidget::setEnabled);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File names"), pattern_);
    form->addRow(QString(), choices);
    form->addRow(QString(), example_);
    form->addRow(QString(), problem_);
    form->addRow(QString(), depth16_);
    form->addRow(QString(), baseColour_);
    form->addRow(QString(), orm_);
    form->addRow(QStringLiteral("Metalness"), metalness_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(pattern_, &QLineEdit::textChanged, this, &ExportOptionsDialog::showExample);
    showExample();
}

ExportOptions ExportOptionsDialog::options() const {
    ExportOptions options;
    options.namePattern = pattern_->text().toStdString();
    options.depth16 = depth16_->isChecked();
    options.baseColour = baseColour_->isChecked();
    options.orm = orm_->isChecked();
    options.metalness = metalness_->value();
    return options;
}

void ExportOptionsDialog::showExample() {
    const std::string pattern = pattern_->text().toStdString();
    const std::string stem = sourceStem_.toStdString();
    if (namePatternProblem(pattern, stem)) {
        example_->clear();
        return;
    }
    problem_->hide();
    example_->setText(QStringLiteral("For example %1, %2")
                          .arg(QString::fromStdString(patternFileName(pattern, stem, MapKind::height)),
                               QString::fromStdString(patternFileName(pattern, stem, MapKind::roughness))));
}

void ExportOptionsDialog::accept() {
    // Refused here, before anything is written under such a name.
    if (const auto problem = namePatternProblem(pattern_->text().toStdString(), sourceStem_.toStdString())) {
        QString reason = QString::fromStdString(*problem);
        reason[0] = reason[0].toUpper();
        problem_->setText(reason + u'.');
        problem_->show();
        return;
    }
    QDialog::accept();
}

ExportOptions rememberedExportOptions(QSettings& settings) {
    ExportOptions options;
    options.namePattern = settings.value(kPatternKey, qtext(kDefaultNamePattern)).toString().toStdString();
    options.depth16 = settings.value(kDepth16Key, false).toBool();
    options.baseColour = settings.value(kBaseColourKey, false).toBool();
    options.orm = settings.value(kOrmKey, false).toBool();
    options.metalness = std::clamp(settings.value(kMetalnessKey, 0.0).toDouble(), 0.0, 1.0);
    return options;
}

void rememberExportOptions(QSettings& settings, const ExportOptions& options) {
    settings.setValue(kPatternKey, QString::fromStdString(options.namePattern));
    settings.setValue(kDepth16Key, options.depth16);
    settings.setValue(kBaseColourKey, options.baseColour);
    settings.setValue(kOrmKey, options.orm);
    settings.setValue(kMetalnessKey, options.metalness);
    settings.sync();
}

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
        QObject::connect(dialog, &QDialog::accepted, &state, [dialog, &state] {
            state.setExportOptions(dialog->options());
        });
        dialog->open();
    });
}

}  // namespace corvane
