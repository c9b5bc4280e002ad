#pragma once

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace corvane {

/// The small editor a double-click on a slider's value text opens over it:
/// the number, with its unit beside it. Return hands on a number within
/// [min, max] and closes; a number outside it (or no number) is refused, the
/// editor staying open with the range in its tooltip. Escape, or the focus
/// going elsewhere, closes it without a change. While it has the focus,
/// every key types: no shortcut of the window answers.
class ValueEditor : public QFrame {
    Q_OBJECT

public:
    /// `value` is the slider's exact position; the editor starts with it,
    /// shortened to six significant digits and selected.
    ValueEditor(double value, double min, double max, QString unit, QWidget* parent);

    QLineEdit& field() const { return *field_; }

    /// The number `text` holds, typed in C or the user's own decimal
    /// notation, with or without the unit after it; nothing otherwise.
    static std::optional<double> parse(QString text, const QString& unit);

signals:
    void accepted(double value);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryAccept();
    void close();

    double min_;
    double max_;
    QString unit_;
    QString initial_;
    QLineEdit* field_;
    QLabel* unitLabel_;
    bool closing_ = false;
};

}  // namespace corvane
