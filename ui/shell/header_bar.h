#pragma once

#include <QWidget>

namespace corvane {

class ElidedLabel;
class Pill;
class StudioPageState;

/// The header: logo, title block, "DESKTOP" badge, the status pill and the
/// local-processing note. Shows the state; keeps nothing of its own.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    HeaderBar(const StudioPageState& state, QWidget* parent = nullptr);

    void rebuild();

    const Pill& statusPill() const { return *statusPill_; }
    const ElidedLabel& title() const { return *title_; }
    const ElidedLabel& subtitle() const { return *subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTitleBlock();

    const StudioPageState& state_;
    QWidget* titleBlock_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
    Pill* badge_;
    Pill* statusPill_;
    QWidget* note_;
};

/// The status pill's text, dot and fill for the state as it is now.
struct StatusPillLook {
    QString text;
    QRgb dot;
    QRgb fill;
};
StatusPillLook statusPillLook(const StudioPageState& state);

}  // namespace corvane
