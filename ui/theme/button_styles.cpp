/*
 * Gives a push button one of three looks by setting its font and a style sheet filled in with
 * theme colours. Each function replaces the button's whole sheet, so the last one applied decides
 * the look. The rules for the button's states weigh the same, so where two match at once, such as
 * hover and focus, the later one wins and their order matters.
 */
#include "ui/theme/button_styles.h"

#include "ui/theme/theme.h"

#include <QPushButton>

namespace corvane {

using theme::css;

void styleFilled(QPushButton& button) {
    button.setFont(theme::font(13, QFont::DemiBold));
    // Focus adds a 2px border and takes the same 2px off the padding, from 6 and 12 to 4 and 10,
    // so the button keeps its size.
    button.setStyleSheet(QStringLiteral(
                             "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 6px 12px; outline: none; }"
                             "QPushButton:hover { background: %3; }"
                             "QPushButton:pressed { background: %4; }"
                             "QPushButton:disabled { background: %5; color: %6; }"
                             "QPushButton:focus { border: 2px solid %7; padding: 4px 10px; }")
                             .arg(css(theme::accent), css(theme::onAccent), css(theme::accentHover),
                                  css(theme::accentPressed), css(theme::divider), css(theme::mutedText),
                                  css(theme::focusRingOnAccent)));
}

void styleOutlined(QPushButton& button) {
    button.setFont(theme::font(13, QFont::Medium));
    // Border plus padding stays at 6px vertically and 13px sideways: 1 + 5 and 1 + 12 at rest, 2 +
    // 4 and 2 + 11 with focus. The first arg call fills %1 to %7 in one pass and leaves %8, the
    // focus colour, for the second.
    button.setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; padding: 5px 12px; outline: none; }"
            "QPushButton:hover { background: %3; border-color: %4; }"
            "QPushButton:pressed { background: %5; }"
            "QPushButton:disabled { color: %6; border-color: %7; }"
            "QPushButton:focus { border: 2px solid %8; padding: 4px 11px; }")
            .arg(css(theme::onSurface), css(theme::divider), css(theme::surface), css(theme::outlineHover), css(theme::surfaceHighest), css(theme::mutedText), css(theme::hairline))
            .arg(css(theme::focusRing)));
}

void styleChip(QPushButton& button) {
    button.setFont(theme::font(11, QFont::Medium));
    button.setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 2px 3px; outline: none; }"
            "QPushButton:hover { background: %4; }"
            "QPushButton:pressed { background: %5; }"
            "QPushButton:disabled { color: %6; }"
            "QPushButton:focus { border: 2px solid %7; padding: 1px 2px; }")
            .arg(css(theme::surfaceHighest), css(theme::chipText), css(theme::chipOutline), css(theme::chipHover), css(theme::chipPressed), css(theme::mutedText), css(theme::focusRing)));
}

}  // namespace corvane
