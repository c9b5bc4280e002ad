#pragma once

#include "ui/stage/checker_painter.h"
#include "ui/stage/fitted_image.h"
#include "ui/stage/stage_content.h"

#include <QWidget>

namespace corvane::stage {

class LitPreview;
class StageCorners;

/// The stage: a rounded, outlined surface with the checkerboard below and
/// the content above. Images are drawn as prepared once for the current
/// size; a rebuild that shows the same content repaints nothing.
class StageSurface : public QWidget {
    Q_OBJECT

public:
    explicit StageSurface(QWidget* parent = nullptr);

    void present(const StageContent& content);

    const StageContent& content() const { return content_; }
    /// Where the image is drawn, in the stage's own pixels; empty without one.
    QRectF imageRect() const;
    const FittedImage& picture() const { return picture_; }
    const CheckerPainter& checker() const { return checker_; }
    LitPreview* litPreview() const { return lit_; }

signals:
    void lightMoved(QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void preparePicture();

    StageContent content_;
    CheckerPainter checker_;
    FittedImage picture_;
    double preparedDpr_ = 0;  // the device pixel ratio the picture was prepared for
    LitPreview* lit_ = nullptr;
    StageCorners* corners_ = nullptr;
};

}  // namespace corvane::stage
