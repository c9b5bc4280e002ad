/*
 * Sets up the dark look of the whole application and offers the helpers that widgets use to match
 * it. applyTheme loads the fonts, then installs the style, palette, default font and style sheet.
 * The family name it finds is kept in one shared string, which font reads on each call, so fonts
 * made before applyTheme use the initial name.
 */
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace corvane::theme {

namespace {

// Holds the initial name until a bundled font loads; returning a reference lets applyTheme
// overwrite it in place.
QString& loadedFamily() {
    static QString family = QStringLiteral("Inter");
    return family;
}

QString styleSheet() {
    // Only what the palette cannot say: scroll bars and tooltips in the dark look.
    return QStringLiteral(
               "QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 4px; }"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(css(onSurface), css(surfaceHighest), css(divider));
}

// Fusion, with menu entries that are on shown by a tick and off by nothing:
// under the style sheet Fusion draws a bare tick for an entry that is on but
// an empty box for one that is off, two looks in one menu.
class CorvaneStyle : public QProxyStyle {
public:
    CorvaneStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Only check marks inside a QMenu are drawn here. Other check boxes, and calls without a
        // widget, where the cast gives null, fall through to Fusion.
        if (element == PE_IndicatorCheckBox && qobject_cast<const QMenu*>(widget)) {
            if (!(option->state & State_On)) return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const bool enabled = option->state & State_Enabled;
            painter->setPen(QPen(option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text), 1.6,
                                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The inset of 2 leaves room for the 1.6-wide pen and its round caps. In a 16 by 16
            // box at the origin the tick runs from (2, 8.6) down to (6.56, 12.56) and up to (14,
            // 3.8).
            const QRectF r = QRectF(option->rect).adjusted(2, 2, -2, -2);
            const QPointF tick[] = {{r.left(), r.center().y() + r.height() * 0.05},
                                    {r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.12},
                                    {r.right(), r.top() + r.height() * 0.15}};
            painter->drawPolyline(tick, 3);
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

}  // namespace

QFont font(double pixels, int weight) {
    QFont f(loadedFamily());
    // Fractional pixel sizes (11.5 px) survive as a point size at the screen's
    // logical resolution, which is what Qt turns back into pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 96 dpi, also the fallback when there is no screen, 11.5 pixels become 8.625 points. The
    // resolution is read once per call, so an existing font keeps its point size.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(pixels * 72.0 / dpi);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QString css(QRgb argb) {
    // The opaque accent gives "#FBBF24"; the same colour with alpha 0x80 gives "rgba(251, 191, 36,
    // 128)".
    if (qAlpha(argb) == 255) return colour(argb).name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(argb)).arg(qGreen(argb)).arg(qBlue(argb)).arg(qAlpha(argb));
}

void drawFocusRing(QPainter& painter, const QRectF& outline, double radius, QRgb ring) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(ring), focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the width, 1 pixel, keeps the
    // whole ring inside the outline. The radius shrinks by the same amount, 8 to 7, to keep the
    // outer corner at 8, and is held at 0 for square corners.
    const double inset = focusRingWidth / 2;
    painter.drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    painter.restore();
}

void setTextColour(QWidget& widget, QRgb argb) {
    QPalette p = widget.palette();
    // Without a colour group this sets the active, inactive and disabled colours alike, so the
    // text keeps this colour when the widget is disabled.
    p.setColor(QPalette::WindowText, colour(argb));
    widget.setPalette(p);
}

void applyTheme(QApplication& app) {
    for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Inter-%1.otf").arg(QLatin1String(weight)));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A font that fails to load yields no families and leaves the name as it was; otherwise
        // the last weight loaded decides it.
        if (!families.isEmpty()) loadedFamily() = families.front();
    }
    // The application takes ownership of the style. It goes in before the palette, because
    // changing the style can reset the palette.
    app.setStyle(new CorvaneStyle);

    QPalette p;
    p.setColor(QPalette::Window, colour(pageBackground));
    p.setColor(QPalette::WindowText, colour(onSurface));
    p.setColor(QPalette::Base, colour(surface));
    p.setColor(QPalette::AlternateBase, colour(surfaceHighest));
    p.setColor(QPalette::Text, colour(onSurface));
    p.setColor(QPalette::Button, colour(surfaceHighest));
    p.setColor(QPalette::ButtonText, colour(onSurface));
    p.setColor(QPalette::BrightText, colour(error));
    p.setColor(QPalette::Highlight, colour(accent));
    p.setColor(QPalette::HighlightedText, colour(onAccent));
    p.setColor(QPalette::ToolTipBase, colour(surfaceHighest));
    p.setColor(QPalette::ToolTipText, colour(onSurface));
    p.setColor(QPalette::PlaceholderText, colour(mutedText));
    p.setColor(QPalette::Mid, colour(divider));
    p.setColor(QPalette::Dark, colour(background));
    p.setColor(QPalette::Light, colour(divider));
    p.setColor(QPalette::Shadow, colour(background));
    // The calls above set each role for all colour groups, so the disabled colours must come after
    // them or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, colour(mutedText));
    }
    p.setColor(QPalette::Disabled, QPalette::Button, colour(surface));
    app.setPalette(p);
    // Needs the fonts loaded above, since font looks up the family name at this moment.
    app.setFont(font(13));
    app.setStyleSheet(styleSheet());
}

}  // namespace corvane::theme
