#include "ui/controls/section_label.h"

#include "ui/controls/map_chip.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

namespace corvane {

namespace {

constexpr double kLetterSpacing = 1.4;
// More room above than below ties each heading to the rows it introduces.
constexpr int kGapAbove = 6;
constexpr int kGapBelow = 2;

}  // namespace

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text.toUpper(), parent);
    QFont font = theme::font(10.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::colour(theme::mutedText));
    label->setPalette(palette);
    label->setContentsMargins(0, kGapAbove, 0, kGapBelow);
    return label;
}

void dropdownDecoration(QComboBox& comboBox) {
    // The open list has the dark fill of an unselected map tile; the entry
    // under the pointer takes the divider tone, the current one the accent.
    const QString sheet = QStringLiteral(
        "QComboBox { border: 1px solid %1; border-radius: 8px; padding: 3px 10px; background: transparent; color: %2;"
        " combobox-popup: 0; }"
        "QComboBox::drop-down { border: none; width: 28px; }"
        "QComboBox::down-arrow { image: url(:/ui/controls/chevron_down.svg); width: 12px; height: 12px; }"
        "QComboBox QAbstractItemView { background: %3; border: 1px solid %1; border-radius: 8px; padding: 4px;"
        " outline: 0; color: %2; }"
        "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0 8px; border-radius: 6px; }"
        "QComboBox QAbstractItemView::item:hover { background: %1; }"
        "QComboBox QAbstractItemView::item:selected { background: %1; color: %4; }")
        .arg(theme::css(theme::divider), theme::css(theme::onSurface), theme::css(mapChipColours(false, false).fill), theme::css(theme::accent));
    comboBox.setStyleSheet(sheet);
    comboBox.setFont(theme::font(13));
    comboBox.view()->setFont(theme::font(13));
}

}  // namespace corvane
