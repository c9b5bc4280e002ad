#pragma once

#include "ui/stage/lit/lit_inputs.h"

#include <QString>
#include <QWidget>

namespace corvane::stage {

class LitView;

/// The lit preview on the stage: a placeholder text when there is no
/// program, no OpenGL or no source, otherwise the shaded view filling it.
class LitPreview : public QWidget {
    Q_OBJECT

public:
    explicit LitPreview(QWidget* parent = nullptr);

    void present(const LitInputs& inputs);

    /// The text shown instead of the shaded view; empty while that shows.
    const QString& placeholder() const { return placeholder_; }
    /// The shaded view; null where the platform cannot host OpenGL.
    LitView* shadedView() const { return view_; }

signals:
    void lightMoved(QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LitView* view_ = nullptr;
    QString placeholder_;
};

}  // namespace corvane::stage
