/*
 * A small frame with a line edit that turns typed text into a number and reports it. The frame
 * filters the field's events: Return leads to tryAccept(), Escape and a lost focus to close().
 * Both ways out set closing_, emit closed() and delete the editor later, and a close() that comes
 * after that does nothing.
 */
#include "ui/controls/value_editor.h"

#include "ui/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolTip>

#include <cmath>

namespace corvane {

ValueEditor::ValueEditor(double value, double min, double max, QString unit, QWidget* parent)
    : QFrame(parent), min_(min), max_(max), unit_(std::move(unit)) {
    setObjectName(QStringLiteral("valueEditor"));
    setStyleSheet(QStringLiteral("#valueEditor { background: %1; border: 1px solid %2; border-radius: 5px; }"
                                 "QLineEdit { background: transparent; border: none; color: %3; padding: 0; }"
                                 "QLabel { color: %4; }")
                      .arg(theme::css(theme::insetWell), theme::css(theme::accent), theme::css(theme::onSurface),
                           theme::css(theme::secondaryText)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 1, 5, 1);
    row->setSpacing(2);
    // Six significant digits: 1234.5678 starts as 1234.57. The text is kept so that tryAccept()
    // can tell an untouched field from a typed number.
    initial_ = QString::number(value, 'g', 6);
    field_ = new QLineEdit(initial_, this);
    field_->setFont(theme::font(12, 600));
    field_->setAlignment(Qt::AlignRight);
    field_->selectAll();
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    unitLabel_ = new QLabel(unit_.trimmed(), this);
    unitLabel_->setFont(theme::font(12));
    unitLabel_->setVisible(!unit_.trimmed().isEmpty());
    row->addWidget(unitLabel_);
    const QString range = QStringLiteral("From %1 to %2%3").arg(QString::number(min), QString::number(max), unit_);
    setToolTip(range);
}

std::optional<double> ValueEditor::parse(QString text, const QString& unit) {
    text = text.trimmed();
    const QString bareUnit = unit.trimmed();
    // With the unit " px", both "64px" and "64 px" become "64".
    if (!bareUnit.isEmpty() && text.endsWith(bareUnit)) text = text.chopped(bareUnit.size()).trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
    // The last try reads a decimal comma where the user's locale has a point: "12,5" fails both
    // tries above in an English locale and gives 12.5 here.
    if (!ok) value = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    // "inf" and "nan" convert without an error, and a NaN would pass both range comparisons in
    // tryAccept().
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool ValueEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // Every key is the editor's: digits and letters type, none picks a map or a view.
                event->accept();
                // Accepting makes Qt deliver the key as an ordinary KeyPress instead of firing a
                // shortcut; false still lets the field see this event.
                return false;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    tryAccept();
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    close();
                    return true;
                }
                break;
        }
        case QEvent::FocusOut:
            close();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ValueEditor::tryAccept() {
    // Unchanged, the text is a rounding of the value: Return keeps the value as it is.
    if (field_->text() == initial_) {
        close();
        return;
    }
    const auto value = parse(field_->text(), unit_);
    if (!value || *value < min_ || *value > max_) {
        field_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::error)));
        QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this);
        return;
    }
    // Set before the signals: a slot that moves the focus brings a FocusOut and so close(), which
    // would otherwise emit closed() a second time.
    closing_ = true;
    emit accepted(*value);
    emit closed();
    // Not deleted at once, because this runs inside the event filter of the field, a child that is
    // still handling its key.
    deleteLater();
}

void ValueEditor::close() {
    if (closing_) return;
    closing_ = true;
    QToolTip::hideText();
    emit closed();
    deleteLater();
}

}  // namespace corvane
