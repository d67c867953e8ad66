#include "TileDetailContentView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;

const QString separator = QStringLiteral("  \u00B7  ");

BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color) {
    return new BrandLabel(text, systemFont(scaled(size), weight), color);
}

// New text in the label's own font.
void retext(BrandLabel* target, const QString& text, const BrandColor& color) {
    target->setText(text, target->runs().front().font, color);
}

} // namespace

TileDetailContentView::TileDetailContentView(QWidget* parent) : QWidget(parent) {
    setAdaptiveColors(this, surface(), std::nullopt);
    setFixedWidth(contentWidth);

    whenLabel_ = label(QString(), 13, 600, QuorrinBrand::dark());
    bestBadge_ = label(QStringLiteral("DAY'S BEST"), 11, 500, QuorrinBrand::dark());
    bestBadge_->setAlignment(Qt::AlignCenter);
    bestBadge_->setContentsMargins(8, 0, 8, 0);
    bestBadge_->setFixedHeight(18);
    bestBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Layer::ensure(bestBadge_)->setCornerRadius(9);
    setAdaptiveColors(bestBadge_, primarySoft(), std::nullopt);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(whenLabel_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(bestBadge_, 0, Qt::AlignVCenter);

    lensChip_ = new QWidget;
    auto* chipRow = new QHBoxLayout(lensChip_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(7);
    lensDot_ = new QWidget;
    lensDot_->setFixedSize(9, 9);
    Layer::ensure(lensDot_)->setCornerRadius(4.5);
    lensName_ = label(QString(), 13, 600, textOnLight());
    chipRow->addWidget(lensDot_, 0, Qt::AlignVCenter);
    chipRow->addWidget(lensName_, 0, Qt::AlignVCenter);
    chipRow->addStretch(1);
    lensChip_->hide();

    quoteBox_ = new QWidget;
    Layer::ensure(quoteBox_)->setCornerRadius(8);
    setAdaptiveColors(quoteBox_, gray50(), std::nullopt);
    auto* quote = new QVBoxLayout(quoteBox_);
    quote->setContentsMargins(14, 12, 14, 12);
    textBlock_ = label(QString(), 13, 400, textOnLight());
    textBlock_->setWordWrap(true);
    textBlock_->setMaximumLines(quoteLines);
    quote->addWidget(textBlock_);

    // The heading and the text under it show and hide together, 4 apart.
    noteBlock_ = new QWidget;
    auto* note = new QVBoxLayout(noteBlock_);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(4);
    noteLabel_ = label(QStringLiteral("WHAT WE SAW"), 11, 500, gray500());
    rationale_ = label(QString(), 13, 400, textOnLight());
    rationale_->setWordWrap(true);
    note->addWidget(noteLabel_);
    note->addWidget(rationale_);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(10);
    stack->addWidget(header);
    stack->addWidget(lensChip_);
    stack->addWidget(quoteBox_);
    stack->addWidget(noteBlock_);
}

QString TileDetailContentView::lensLabel(const QString& measure) {
    static const QMap<QString, QString> names{
        {QStringLiteral("information_management"), QStringLiteral("Information management")},
        {QStringLiteral("task_management"), QStringLiteral("Task management")},
        {QStringLiteral("breadth_of_approach"), QStringLiteral("Breadth of approach")},
        {QStringLiteral("quantitative"), QStringLiteral("Quantitative reasoning")},
    };
    return names.value(measure, measure);
}

QString TileDetailContentView::shownDraft(const QString& original) {
    const QString draft = original.trimmed();
    if (Text::graphemeCount(draft) <= draftLimit)
        return draft;
    return Text::graphemePrefix(draft, draftLimit).trimmed() + QChar(0x2026);
}

void TileDetailContentView::setLower(const std::optional<QString>& heading, const QString& text, bool muted) {
    if (!heading) {
        noteBlock_->hide();
        noteLabel_->hide();
        rationale_->hide();
        return;
    }
    retext(noteLabel_, *heading, gray500());
    retext(rationale_, text, muted ? textMuted() : textOnLight());
    noteLabel_->show();
    rationale_->show();
    noteBlock_->show();
}

void TileDetailContentView::apply(const TileDetailPopover::Detail& detail) {
    if (detail.rewrite) {
        applyRewrite(*detail.rewrite, detail.dayName, detail.time);
    } else {
        lensChip_->hide();
        retext(whenLabel_, detail.dayName + separator + detail.time, QuorrinBrand::dark());
        bestBadge_->setVisible(detail.isBestOfDay);
        retext(textBlock_,
               detail.promptText.isEmpty() ? QStringLiteral("\u2014 prompt text unavailable \u2014")
                                           : detail.promptText,
               textOnLight());
        if (detail.rationale && !detail.rationale->isEmpty())
            setLower(QStringLiteral("WHAT WE SAW"), *detail.rationale, false);
        else
            setLower(std::nullopt, {}, false);
    }
    updateGeometry();
}

void TileDetailContentView::applyRewrite(const TileDetailPopover::RewriteInfo& rewrite,
                                         const QString& dayName, const QString& time) {
    retext(whenLabel_, QStringLiteral("Rewrite") + separator + dayName + separator + time,
           QuorrinBrand::dark());
    bestBadge_->hide();
    lensChip_->show();
    setAdaptiveColors(lensDot_, measureColor(rewrite.measure), std::nullopt);
    retext(lensName_, lensLabel(rewrite.measure), textOnLight());
    retext(textBlock_,
           rewrite.rewrittenText.isEmpty() ? QStringLiteral("\u2014 rewrite unavailable \u2014")
                                           : rewrite.rewrittenText,
           textOnLight());
    if (rewrite.originalText.trimmed().isEmpty())
        setLower(std::nullopt, {}, true);
    else
        setLower(QStringLiteral("YOUR ORIGINAL"), shownDraft(rewrite.originalText), true);
}

QSize TileDetailContentView::sizeHint() const {
    return {contentWidth, layout()->totalHeightForWidth(contentWidth)};
}
