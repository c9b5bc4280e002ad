/*
 * Builds a row of logo, titles, badge, status pill and note, and keeps the titles from crowding
 * out the rest. rebuild() asks statusPillLook() for the pill's text and colours, then refits the
 * title block, because a longer pill leaves less room; a resize refits it as well. The state is
 * only read, through a reference that must stay valid as long as the bar, and nothing here
 * subscribes to it, so the owner calls rebuild() when it changes.
 */
#include "ui/shell/header_bar.h"
#include "codec/qt_text.h"

#include "studio/studio_page_state.h"
#include "ui/controls/elided_label.h"
#include "ui/shell/pill.h"
#include "ui/theme/theme.h"
#include "product/product_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr QRgb kBadgeFill = 0x1CFBBF24;  // the accent at alpha 28
constexpr QRgb kPillText = theme::chipText;
constexpr QRgb kBusyPill = 0xFF2A3140;
constexpr QRgb kReadyPill = 0xFF173B2F;
constexpr int kLogoSize = 36;
constexpr int kMarginX = 16;
constexpr int kMarginY = 4;  // low, so the panel below keeps its room at small window heights

// The vector logo, scaled to fit its box and centred.
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent), renderer_(QStringLiteral(":/assets/favicon.svg")) {
        setFixedSize(kLogoSize, kLogoSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!renderer_.isValid()) return;
        QPainter painter(this);
        QSizeF size = renderer_.defaultSize();
        // Scales the drawing's own size to the box with its proportions kept: a 64 × 32 drawing
        // becomes 36 × 18 and starts 9 pixels from the top.
        size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
        renderer_.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    QSvgRenderer renderer_;
};

}  // namespace

StatusPillLook statusPillLook(const StudioPageState& state) {
    // An export is what the user waits on once started, even beside a bake.
    if (const auto& exporting = state.exportProgress()) {
        // Counts the file in progress, so with 2 of 6 written the pill reads "Exporting 3/6…".
        return {QStringLiteral("Exporting %1/%2…").arg(exporting->written + 1).arg(exporting->total), theme::accent, kBusyPill};
    }
    if (state.busy()) return {QStringLiteral("Baking…"), theme::accent, kBusyPill};
    // Only the selected kind's result counts, so switching to a map without one brings back the
    // plain "Ready".
    if (!state.hasResult(state.kind())) return {QStringLiteral("Ready"), theme::success, kReadyPill};
    return {QStringLiteral("Ready · ") + toQString(shortLabel(state.kind())) + QStringLiteral(" baked"), theme::success, kReadyPill};
}

HeaderBar::HeaderBar(const StudioPageState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY + 1);  // + the hairline
    row->setSpacing(0);

    row->addWidget(new Logo(this));
    row->addSpacing(12);

    titleBlock_ = new QWidget(this);
    auto* titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    title_ = new ElidedLabel(titleBlock_);
    title_->setText(QString::fromUtf8(product::kName));
    title_->setFont(theme::font(16, QFont::Bold));
    subtitle_ = new ElidedLabel(titleBlock_);
    subtitle_->setText(QStringLiteral("AO · height · normal · bump · roughness · cavity"));
    subtitle_->setFont(theme::font(11));
    theme::setTextColour(*subtitle_, theme::captionText);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    // Fixed, so the row neither stretches nor squeezes the block; its width comes from
    // fitTitleBlock() alone.
    titleBlock_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(titleBlock_);
    row->addSpacing(10);

    badge_ = new Pill(this);
    badge_->setFont(theme::font(10, QFont::Bold));
    badge_->present(QStringLiteral("DESKTOP"), theme::colour(theme::accent), theme::colour(kBadgeFill));
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    statusPill_ = new Pill(this);
    statusPill_->setFont(theme::font(11.5));
    row->addWidget(statusPill_, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    auto* note = new QLabel(QStringLiteral("● Local processing"), this);
    note->setFont(theme::font(11.5));
    theme::setTextColour(*note, theme::success);
    note_ = note;
    row->addWidget(note_, 0, Qt::AlignVCenter);

    setAutoFillBackground(false);
    rebuild();
}

void HeaderBar::rebuild() {
    const StatusPillLook look = statusPillLook(state_);
    statusPill_->present(look.text, theme::colour(kPillText), theme::colour(look.fill), theme::colour(look.dot));
    fitTitleBlock();
}

// The title block and the free space share what the other items leave: the
// title takes its natural width up to half of it, and is cut beyond.
void HeaderBar::fitTitleBlock() {
    // Must match the row built in the constructor, spacings included: the fixed parts add up to 32
    // + 36 + 12 + 10 + 10 = 100. With hints of 80, 120 and 100 for badge, pill and note, others is
    // 400; a bar 900 wide then shares 500, and the titles get at most 250.
    const int others = kMarginX * 2 + kLogoSize + 12 + 10 + badge_->sizeHint().width() + statusPill_->sizeHint().width() + 10 +
                       note_->sizeHint().width();
    // On a bar narrower than the other items the share is 0 instead of a negative width.
    const int shared = std::max(0, width() - others);
    const int natural = std::max(title_->sizeHint().width(), subtitle_->sizeHint().width());
    const int fitted = std::min(natural, shared / 2);
    // Skips the call when nothing changes, since setFixedWidth() makes the layout run again. The
    // minimum is checked too, because a width that happens to match may not have been fixed yet.
    if (titleBlock_->width() != fitted || titleBlock_->minimumWidth() != fitted) titleBlock_->setFixedWidth(fitted);
}

void HeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTitleBlock();
}

void HeaderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::colour(theme::headerBackground));
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::colour(theme::hairline));
}

}  // namespace corvane
