/*
 * Gives a push button one of three looks through a font and a style sheet covering its rest,
 * hover, pressed and disabled states. Each call replaces the button's whole style sheet, so the
 * last style applied wins.
 */
#include "ui/button_styles.h"

#include "ui/theme.h"

#include <QPushButton>

namespace corvane {

void styleFilled(QPushButton& button) {
    button.setFont(theme::font(13, QFont::DemiBold));
    // Rule order matters: a pressed button is usually hovered too, and of equally specific rules
    // the later one wins.
    button.setStyleSheet(QStringLiteral(
        "QPushButton { background: #FBBF24; color: #201203; border: none; border-radius: 8px; padding: 8px 12px; }"
        "QPushButton:hover { background: #FCCB47; }"
        "QPushButton:pressed { background: #E5AC1F; }"
        "QPushButton:disabled { background: #303B49; color: #626D7B; }"));
}

void styleOutlined(QPushButton& button) {
    button.setFont(theme::font(13, QFont::Medium));
    // The 1px border plus 7px padding matches the filled button's 8px, keeping both equally tall.
    button.setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #FFFFFF; border: 1px solid #303B49; border-radius: 8px; padding: 7px 12px; }"
        "QPushButton:hover { background: #1B222C; border-color: #3B4858; }"
        "QPushButton:pressed { background: #232B37; }"
        "QPushButton:disabled { color: #626D7B; border-color: #262E3A; }"));
}

void styleChip(QPushButton& button) {
    button.setFont(theme::font(11, QFont::Medium));
    // States name only what changes; border, radius and padding carry over from the first rule.
    button.setStyleSheet(QStringLiteral(
        "QPushButton { background: #232B37; color: #CFD8E3; border: 1px solid #2C3542; border-radius: 11px; padding: 3px 10px; }"
        "QPushButton:hover { background: #2A3442; }"
        "QPushButton:pressed { background: #3A4C63; }"
        "QPushButton:disabled { color: #626D7B; }"));
}

}  // namespace corvane
