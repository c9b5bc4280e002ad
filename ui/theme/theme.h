#pragma once

// The dark theme: every colour of the interface, and its fonts.

#include <QColor>
#include <QFont>
#include <QRgb>
#include <QString>

class QApplication;
class QPainter;
class QRectF;
class QWidget;

namespace corvane::theme {

// The colour scheme, as 0xAARRGGBB.
inline constexpr QRgb pageBackground = 0xFF11151C;
inline constexpr QRgb accent = 0xFFFBBF24;  ///< amber: also slider track and thumb
inline constexpr QRgb onAccent = 0xFF201203;
inline constexpr QRgb secondary = 0xFF71E0C4;
inline constexpr QRgb error = 0xFFCF6679;
inline constexpr QRgb surface = 0xFF1B222C;
inline constexpr QRgb onSurface = 0xFFFFFFFF;  ///< the default text colour
inline constexpr QRgb surfaceHighest = 0xFF232B37;
inline constexpr QRgb background = 0xFF121212;
inline constexpr QRgb divider = 0xFF303B49;  ///< also the slider's inactive track

// The colours of regions and texts.
inline constexpr QRgb headerBackground = 0xFF171D26;  ///< header bar and settings panel
inline constexpr QRgb hairline = 0xFF262E3A;          ///< hairlines and unselected outlines
inline constexpr QRgb footerBackground = 0xFF0D1117;  ///< footer bar and stage
inline constexpr QRgb success = 0xFF34D399;
inline constexpr QRgb secondaryText = 0xFF9EABBA;
inline constexpr QRgb captionText = 0xFF8B96A5;
inline constexpr QRgb mutedText = 0xFF626D7B;

// The tones of buttons and chips.
inline constexpr QRgb accentHover = 0xFFFCCB47;
inline constexpr QRgb accentPressed = 0xFFE5AC1F;
inline constexpr QRgb outlineHover = 0xFF3B4858;
inline constexpr QRgb chipText = 0xFFCFD8E3;
inline constexpr QRgb chipOutline = 0xFF2C3542;
inline constexpr QRgb chipHover = 0xFF2A3442;
inline constexpr QRgb chipPressed = 0xFF3A4C63;
inline constexpr QRgb insetWell = 0xFF10141B;  ///< the histogram's box

/// The ring around the control that has keyboard focus; on an amber
/// surface the ring is drawn in the text colour instead, to stay visible.
inline constexpr QRgb focusRing = accent;
inline constexpr QRgb focusRingOnAccent = onSurface;
inline constexpr double focusRingWidth = 2;

inline QColor colour(QRgb argb) { return QColor::fromRgba(argb); }

/// A theme colour with another alpha (0 to 255): halos and highlights.
inline QColor colour(QRgb argb, int alpha) {
    QColor c = colour(argb);
    c.setAlpha(alpha);
    return c;
}

/// Strokes the focus ring just inside `outline`, with corners of `radius`.
void drawFocusRing(QPainter& painter, const QRectF& outline, double radius, QRgb ring = focusRing);

/// A colour as a style sheet writes it: "#RRGGBB", or rgba(…) when not opaque.
QString css(QRgb argb);

/// Gives a label (or any widget) its text colour.
void setTextColour(QWidget& widget, QRgb argb);

/// The interface font at a size in interface pixels (fractions allowed) and a weight.
QFont font(double pixels, int weight = QFont::Normal);

/// Loads the bundled font and sets the palette and style of the whole application.
void applyTheme(QApplication& app);

}  // namespace corvane::theme
