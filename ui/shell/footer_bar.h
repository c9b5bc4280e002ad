#pragma once

#include <QWidget>

namespace corvane {

class ElidedLabel;
class StudioPageState;

/// The footer: an info symbol, the status line (cut with an ellipsis) and the version text.
class FooterBar : public QWidget {
    Q_OBJECT

public:
    FooterBar(const StudioPageState& state, QWidget* parent = nullptr);

    void rebuild();

    const ElidedLabel& statusLine() const { return *status_; }
    const QWidget& versionText() const { return *version_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const StudioPageState& state_;
    ElidedLabel* status_;
    QWidget* version_;
};

}  // namespace corvane
