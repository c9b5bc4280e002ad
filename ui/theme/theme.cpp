#include "ui/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

namespace corvane::theme {

namespace {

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

}  // namespace

QFont font(double pixels, int weight) {
    QFont f(loadedFamily());
    // Fractional pixel sizes (11.5 px) survive as a point size at the screen's
    // logical resolution, which is what Qt turns back into pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(pixels * 72.0 / dpi);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QString fontFamily() { return loadedFamily(); }

QString css(QRgb argb) {
    if (qAlpha(argb) == 255) return colour(argb).name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(argb)).arg(qGreen(argb)).arg(qBlue(argb)).arg(qAlpha(argb));
}

void drawFocusRing(QPainter& painter, const QRectF& outline, double radius, QRgb ring) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(ring), focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const double inset = focusRingWidth / 2;
    painter.drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    painter.restore();
}

void setTextColour(QWidget& widget, QRgb argb) {
    QPalette p = widget.palette();
    p.setColor(QPalette::WindowText, colour(argb));
    widget.setPalette(p);
}

void applyTheme(QApplication& app) {
    for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Inter-%1.otf").arg(QLatin1String(weight)));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) loadedFamily() = families.front();
    }
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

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
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, colour(mutedText));
    }
    p.setColor(QPalette::Disabled, QPalette::Button, colour(surface));
    app.setPalette(p);
    app.setFont(font(13));
    app.setStyleSheet(styleSheet());
}

}  // namespace corvane::theme
