/*
 * Lays out an icon, a status line and a fixed version text in one row over a flat background. The
 * constructor builds the row once and fills the status through rebuild(), which reads the state
 * held by reference. Nothing here listens to the state, so the owner calls rebuild() after a
 * change and keeps the state alive longer than the bar.
 */
#include "ui/shell/footer_bar.h"

#include "studio/studio_page_state.h"
#include "ui/controls/elided_label.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "product/product_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace corvane {

namespace {

// The platform this build is made for, so that the footer never promises another.
constexpr const char* kPlatform =
#if defined(Q_OS_MACOS)
    "macOS";
#elif defined(Q_OS_WIN)
    "Windows";
#elif defined(Q_OS_LINUX)
    "Linux";
#else
    "Unix";
#endif

QString footerVersionText() {
    return QString::fromUtf8(product::kName) + QLatin1Char(' ') + QString::fromUtf8(product::kShortVersion) +
           QStringLiteral(" · ") + QString::fromUtf8(kPlatform);
}

}  // namespace

FooterBar::FooterBar(const StudioPageState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 5, 16, 5);  // low, for the panel's room at small window heights
    row->setSpacing(0);

    auto* info = new QLabel(this);
    info->setPixmap(themedPixmap(QStringLiteral("info"), theme::mutedText, 14, devicePixelRatioF()));
    info->setFixedSize(14, 14);
    row->addWidget(info, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    status_ = new ElidedLabel(this);
    status_->setFont(theme::font(12));
    theme::setTextColour(*status_, theme::secondaryText);
    // Ignored keeps a long status from widening the window: the label's size hint no longer
    // counts, and stretch 1 gives it whatever width the icon and the version leave.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(status_, 1, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* version = new QLabel(footerVersionText(), this);
    version->setFont(theme::font(11));
    theme::setTextColour(*version, theme::mutedText);
    version_ = version;
    row->addWidget(version_, 0, Qt::AlignVCenter);
    rebuild();
}

void FooterBar::rebuild() { status_->setText(state_.status()); }

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::colour(theme::footerBackground));
}

}  // namespace corvane
