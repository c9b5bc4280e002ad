#include "ui/panel/action_button.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace corvane {

namespace {

// The style sheets' padding and border, and the gap between icon and text.
constexpr int kSidePadding = 6;
constexpr int kTopPadding = 3;
constexpr int kIconGap = 4;
// A text that fits no two lines at the button's font is drawn smaller, in
// steps, down to three quarters of its size.
constexpr double kShrinkStep = 0.94;
constexpr double kSmallestScale = 0.75;

}  // namespace

ActionButton::ActionButton(QRgb text, QRgb disabledText, QWidget* parent)
    : QPushButton(parent), text_(text), disabledText_(disabledText) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont ActionButton::fittedFont(int room) const {
    QFont fitted = font();
    const double smallest = fitted.pointSizeF() * kSmallestScale;
    for (;;) {
        const QFontMetrics metrics(fitted);
        int widest = 0;
        for (const QString& line : lines(room, fitted)) widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= room || fitted.pointSizeF() * kShrinkStep < smallest) return fitted;
        fitted.setPointSizeF(fitted.pointSizeF() * kShrinkStep);
    }
}

QStringList ActionButton::lines(int room, const QFont& font) const {
    const QFontMetrics metrics(font);
    const QString whole = text();
    if (metrics.horizontalAdvance(whole) <= room) return {whole};
    // The break that leaves the longer line shortest.
    QStringList best{whole};
    int bestWidth = metrics.horizontalAdvance(whole);
    for (qsizetype at = whole.indexOf(u' '); at >= 0; at = whole.indexOf(u' ', at + 1)) {
        const QString first = whole.left(at);
        const QString second = whole.mid(at + 1);
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = {first, second};
        }
    }
    return best;
}

QRect ActionButton::labelRect(int width, int height) const {
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    return QRect(kSidePadding + iconWidth, kTopPadding, std::max(0, width - 2 * kSidePadding - iconWidth),
                 std::max(0, height - 2 * kTopPadding));
}

int ActionButton::heightForWidth(int width) const {
    const int room = labelRect(width, 0).width();
    const QFont fitted = fittedFont(room);
    const int lineCount = static_cast<int>(lines(room, fitted).size());
    const int textHeight = lineCount * QFontMetrics(fitted).height();
    return std::max(textHeight, iconSize().height()) + 2 * kTopPadding;
}

QSize ActionButton::sizeHint() const {
    // No width of its own: buttons side by side share their row equally, whatever their texts.
    const QSize least = minimumSizeHint();
    return {least.width(), heightForWidth(least.width())};
}

QSize ActionButton::minimumSizeHint() const {
    // Narrower than its one-line text is fine: it takes two lines then.
    return {2 * kSidePadding + iconSize().width() + 40, heightForWidth(2 * kSidePadding + iconSize().width() + 40)};
}

void ActionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The style sheet's background, border and focus ring, without its one-line label.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect room = labelRect(width(), height());
    const QFont fitted = fittedFont(room.width());
    const QStringList shown = lines(room.width(), fitted);
    const QFontMetrics metrics(fitted);
    int textWidth = 0;
    for (const QString& line : shown) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    textWidth = std::min(textWidth, room.width());
    // Icon and text as one block, centred in the button.
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    const int left = (width() - iconWidth - textWidth) / 2;
    if (!icon().isNull()) {
        const QRect iconRect(left, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setPen(QColor(isEnabled() ? text_ : disabledText_));
    painter.setFont(fitted);
    const QRect textRect(left + iconWidth, room.top(), textWidth, room.height());
    painter.drawText(textRect, Qt::AlignCenter, shown.join(u'\n'));
}

}  // namespace corvane
