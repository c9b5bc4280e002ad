#pragma once

// The stage's chrome: the colours and sizes of the stage area that no other
// part of the interface uses, the stage's rounded shape, its checkerboard
// backdrop, the corners drawn over an OpenGL view, and placeholder texts.
// Shared colours come from the theme.

#include "ui/theme/theme.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

namespace corvane::stage {

// Region layout.
inline constexpr int kStripHeight = 108;
inline constexpr int kTileTop = 10;     ///< empty pixels above the tiles
inline constexpr int kTileBottom = 12;  ///< and below them
inline constexpr int kTileGap = 8;
inline constexpr int kStageSideMargin = 16;
inline constexpr int kImageMargin = 24;  ///< around an image shown on the stage

// The stage.
inline constexpr QRgb stageBackground = theme::footerBackground;
inline constexpr QRgb stageOutline = theme::hairline;
inline constexpr double kStageRadius = 12;
inline constexpr double kStageClipRadius = 11;  ///< the outline's inner edge
inline constexpr QRgb checkerBase = 0xFF12161E;
inline constexpr QRgb checkerLight = 0xFF171C25;  ///< where x/8 + y/8 is even
inline constexpr int kCheckerSquare = 8;

// Thumbnail tiles.
inline constexpr QRgb tileFill = theme::headerBackground;
inline constexpr QRgb tilePressedFill = 0xFF1F2631;
inline constexpr QRgb wellBackground = 0xFF10141B;
inline constexpr double kTileRadius = 9;
inline constexpr int kTileInset = 5;
inline constexpr int kLabelGap = 4;

// The "Lit preview" tab.
struct TabColours {
    QRgb fill;
    QRgb outline;
    QRgb symbol;
    QRgb text;
};
inline constexpr TabColours tabSelected{0xFF3A4C63, 0xFF7CAAFF, theme::accent, 0xFFE9EEF5};
inline constexpr TabColours tabUnselected{theme::surfaceHighest, theme::hairline, theme::secondaryText, theme::secondaryText};
inline constexpr QRgb tabPressedFill = 0xFF2C3645;

/// The stage's rounded outer edge (radius 12).
QPainterPath stageOuterPath(const QRectF& bounds);
/// The clip of the stage's content: 1 pixel in, radius 11.
QPainterPath stageInnerPath(const QRectF& bounds);
/// The 1-pixel outline between the two.
QPainterPath stageOutlinePath(const QRectF& bounds);

/// Draws a placeholder message centred in `box`, in the muted colour,
/// wrapped onto further lines when it does not fit.
void paintPlaceholder(QPainter& painter, const QRectF& box, const QString& text);

/// The stage's backdrop: its background, the checkerboard clipped to the
/// rounded inner edge, and the outline. It depends on the stage's size
/// alone, so it is drawn once per size and then only blitted.
class CheckerPainter {
public:
    /// The backdrop for a stage of `size` interface pixels at `dpr`; drawn anew only when either changed.
    const QPixmap& backdrop(QSize size, double dpr);

    /// How many times a backdrop was drawn.
    int drawCount() const { return drawCount_; }

private:
    QPixmap backdrop_;
    QSize size_;
    double dpr_ = 0;
    int drawCount_ = 0;
};

/// Drawn over an OpenGL view on the stage, which a painter's clip cannot
/// reach: the stage's outline and the page colour outside its rounded
/// corners, so the view looks clipped like every other stage content.
class StageCorners : public QWidget {
    Q_OBJECT

public:
    explicit StageCorners(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace corvane::stage
