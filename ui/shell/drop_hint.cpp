/*
 * Paints a translucent veil, a dashed frame and a centred text over the parent; showFor() stores
 * the text and the verdict, and paintEvent() turns the verdict into the frame's colour.
 */
#include "ui/shell/drop_hint.h"

#include "ui/theme/theme.h"

#include <QPainter>

namespace corvane {

DropHint::DropHint(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropHint::showFor(const QString& fileName, bool opens) {
    text_ = (opens ? QStringLiteral("Drop to open ") : QStringLiteral("Cannot open ")) + fileName;
    opens_ = opens;
    // Needs a parent. The size is taken at each call, as no layout keeps the hint fitted.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // Repaints for a new file when the hint is already visible and show() changes nothing.
    update();
}

void DropHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor veil = theme::colour(theme::footerBackground);
    veil.setAlpha(170);
    p.fillRect(rect(), veil);
    p.setPen(QPen(theme::colour(opens_ ? theme::accent : theme::error), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 12, 12);
    p.setFont(theme::font(16, QFont::DemiBold));
    p.setPen(theme::colour(theme::onSurface));
    p.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

}  // namespace corvane
