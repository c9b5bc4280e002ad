#pragma once

// The colours and sizes of the stage area that no other part of the
// interface uses. Shared colours come from the theme.

#include "ui/theme.h"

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

}  // namespace corvane::stage
