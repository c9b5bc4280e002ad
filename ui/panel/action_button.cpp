#include "ui/panel/action_button.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace corvane {

namespace {

// The style sheets' padding and border, and the gap between icon and text.
constexpr int kSidePadding = 10;
constexpr int kTopPadding = 4;
constexpr int kIconGap = 6;

}  // namespace

ActionButton::ActionButton(QRgb text, QRgb disabledText, QWidget* parent)
    : QPushButton(parent), text_(text), disabledText_(disabledText) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ActionButton::lines(int room) const {
    const QFontMetrics metrics(font());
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
    const int lineCount = static_cast<int>(lines(labelRect(width, 0).width()).size());
    const int textHeight = lineCount * QFontMetrics(font()).height();
    return std::max(textHeight, iconSize().height()) + 2 * kTopPadding;
}

QSize ActionButton::sizeHint() const {
    const int width = QPushButton::sizeHint().width();
    return {width, heightForWidth(width)};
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
    const QStringList shown = lines(room.width());
    const QFontMetrics metrics(font());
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
    const QRect textRect(left + iconWidth, room.top(), textWidth, room.height());
    painter.drawText(textRect, Qt::AlignCenter, shown.join(u'\n'));
}

}  // namespace corvane
