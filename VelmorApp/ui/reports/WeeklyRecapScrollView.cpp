#include "ui/reports/WeeklyRecapScrollView.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/design/AppAppearance.h"
#include "ui/reports/RecapAccordionView.h"
#include "ui/reports/RecapCards.h"
#include "ui/reports/RecapPageFrame.h"
#include "ui/reports/RecapWeeklyMuralView.h"
#include "ui/sharing/ShareCardBase64.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

using namespace RecapCards;

namespace {

WeeklyRecapScrollView::ShareFlow& shareFlow() {
    static WeeklyRecapScrollView::ShareFlow flow;
    return flow;
}

} // namespace

WeeklyRecapScrollView::WeeklyRecapScrollView(RecapInsights::Weekly snapshot, std::function<void()> onShare,
                                             std::function<void()> onCarryForward,
                                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), snapshot_(std::move(snapshot)), onShare_(std::move(onShare)),
      onCarryForward_(std::move(onCarryForward)), onClose_(std::move(onClose)) {
    RecapPageFrame frame = RecapPageFrame::build(this, QStringLiteral("Share your week \u2192"));
    scrollArea_ = frame.scrollArea;
    contentStack_ = frame.column;
    actionBar_ = frame.actionBar;
    shareButton_ = frame.actionButton;
    connect(shareButton_, &BrandButton::clicked, this, &WeeklyRecapScrollView::shareTapped);
    buildScrollContent();
}

WeeklyRecapScrollView::~WeeklyRecapScrollView() = default;

void WeeklyRecapScrollView::setShareFlow(ShareFlow flow) {
    shareFlow() = std::move(flow);
}

void WeeklyRecapScrollView::shareTapped() {
    if (const ShareFlow flow = shareFlow())
        flow(*this, *shareButton_);
}

std::optional<QString> WeeklyRecapScrollView::renderWeeklyOGCardBase64(const WeeklyRecap& recap) {
    return ShareCardBase64::read([&recap] { return WallShareRenderer::renderWeeklyOGCard(recap); },
                                 QStringLiteral("weekly-share: OG render failed \u2014 "));
}

QString WeeklyRecapScrollView::weekdayDisplay(const QString& isoDate) {
    const QDate date = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    return QLocale::system().toString(date, QStringLiteral("ddd"));
}

QString WeeklyRecapScrollView::shiftPillText(const WeeklyShiftAnnotation& shift) {
    if (shift.kind != WeeklyShiftAnnotation::Kind::increase)
        return {};
    return QStringLiteral("+") + QString::number(shift.deltaPP) + QStringLiteral("% ") +
           RecapInsights::shortName(shift.dim).toUpper() + QStringLiteral(" vs last week");
}

void WeeklyRecapScrollView::buildScrollContent() {
    contentStack_->addWidget(buildHeader());
    contentStack_->addWidget(buildMuralCard());
    if (snapshot_.headline.label)
        contentStack_->addWidget(patternCard(snapshot_.headline, makeShiftPill()));
    contentStack_->addWidget(buildHighlightsRow());
    if (snapshot_.rewriteOpportunityLine)
        contentStack_->addWidget(buildRewriteLineCard(*snapshot_.rewriteOpportunityLine));
    contentStack_->addWidget(label(QStringLiteral("BY LENS"), 11, 500, QuorrinBrand::textMuted(), 1.8));
    for (qsizetype i = 0; i < snapshot_.lenses.size(); ++i)
        contentStack_->addWidget(
            new RecapAccordionView(snapshot_.lenses[i], RecapAccordionView::Cadence::weekly, i == 0));
    contentStack_->addWidget(carryForwardCard(snapshot_.carryForward));
    contentStack_->addStretch(1);
}

QWidget* WeeklyRecapScrollView::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* top = new QHBoxLayout;
    BrandLabel* title = label(snapshot_.headerTitle, 22, 600, QuorrinBrand::textOnLight());
    title->setObjectName(QStringLiteral("headerTitle"));
    top->addWidget(title, 0, Qt::AlignTop);
    top->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    BrandLabel* range = label(snapshot_.headerRangeLabel, 15, 600, QuorrinBrand::textOnLight());
    range->setObjectName(QStringLiteral("headerRange"));
    range->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->addWidget(range, 0, Qt::AlignRight);
    BrandLabel* meta = label(snapshot_.headerMeta, 13, 400, QuorrinBrand::textMuted());
    meta->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->addWidget(meta, 0, Qt::AlignRight);
    top->addLayout(right);
    stack->addLayout(top);
    stack->addSpacing(10);
    stack->addWidget(new AILabelPill, 0, Qt::AlignLeft);
    stack->addSpacing(10);
    stack->addWidget(hairline());
    return header;
}

QWidget* WeeklyRecapScrollView::buildMuralCard() {
    QWidget* view = nullptr;
    QVBoxLayout* stack = tileWallCard(view, QStringLiteral("THE WEEK, AS A WALL"));
    view->setObjectName(QStringLiteral("muralCard"));
    mural_ = new RecapWeeklyMuralView;
    QList<RecapWeeklyMuralView::Block> blocks;
    for (const RecapInsights::DayBlock& day : snapshot_.dayBlocks)
        blocks.append({day.weekdayShort, day.dateShort, day.promptCount, day.tiles, day.isOffDay});
    mural_->setBlocks(blocks);
    stack->addWidget(mural_);
    stack->addSpacing(16);
    stack->addWidget(hairline());
    stack->addSpacing(12);
    stack->addWidget(legend({{QStringLiteral("Information"), &QuorrinBrand::purple()},
                             {QStringLiteral("Tasks"), &QuorrinBrand::teal()},
                             {QStringLiteral("Breadth"), &QuorrinBrand::pink()},
                             {QStringLiteral("Quantitative"), &QuorrinBrand::coral()}}));
    return view;
}

QWidget* WeeklyRecapScrollView::makeShiftPill() {
    const QString text = shiftPillText(snapshot_.shift);
    if (text.isEmpty())
        return nullptr;
    const BrandColor& lensColor = QuorrinBrand::measureColor(snapshot_.shift.dim);
    auto* pill = new QWidget;
    pill->setObjectName(QStringLiteral("shiftPill"));
    setAdaptiveColors(pill, withAlpha(lensColor, 0.22), std::nullopt);
    Layer::ensure(pill)->setCornerRadius(12);
    auto* layout = new QHBoxLayout(pill);
    layout->setContentsMargins(12, 5, 12, 5);
    BrandLabel* l = label(text, 11, 500, lensColor, 1.2);
    l->setObjectName(QStringLiteral("shiftPillLabel"));
    layout->addWidget(l);
    return pill;
}

QWidget* WeeklyRecapScrollView::buildHighlightsRow() {
    const WeeklyHighlights& h = snapshot_.highlights;
    const QString dash = QStringLiteral("\u2014");
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("highlights"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto add = [&](QWidget* card) { layout->addWidget(card, 1, Qt::AlignTop); };
    if (h.mostPromptsDay)
        add(highlightCard(QStringLiteral("MOST PROMPTS"),
                          weekdayDisplay(h.mostPromptsDay->isoDate) + QStringLiteral(" \u00B7 ") +
                              QString::number(h.mostPromptsDay->count),
                          QStringLiteral("Heaviest day of the week"), QuorrinBrand::primary()));
    else
        add(highlightCard(QStringLiteral("MOST PROMPTS"), dash, QStringLiteral("No data yet"),
                          QuorrinBrand::gray300()));
    if (h.mostVariedDay)
        add(highlightCard(QStringLiteral("MOST VARIED"), weekdayDisplay(*h.mostVariedDay),
                          QStringLiteral("All four lenses present"), QuorrinBrand::primary()));
    else
        add(highlightCard(QStringLiteral("MOST VARIED"), dash, QStringLiteral("Not enough variety yet"),
                          QuorrinBrand::gray300()));
    if (h.peakDimensionDay)
        add(highlightCard(QStringLiteral("PEAK CONCENTRATION"), weekdayDisplay(h.peakDimensionDay->isoDate),
                          QString::number(qint64(std::round(h.peakDimensionDay->share * 100))) +
                              QStringLiteral("% ") + RecapInsights::shortName(h.peakDimensionDay->dim),
                          QuorrinBrand::measureColor(h.peakDimensionDay->dim)));
    else
        add(highlightCard(QStringLiteral("PEAK CONCENTRATION"), dash, QStringLiteral("No clear peak yet"),
                          QuorrinBrand::gray300()));
    return row;
}

QWidget* WeeklyRecapScrollView::highlightCard(const QString& labelText, const QString& value,
                                              const QString& detail, const BrandColor& accent) {
    QWidget* view = borderedCard();
    view->setObjectName(QStringLiteral("highlightCard"));
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(0);
    stack->addWidget(label(labelText, 11, 500, QuorrinBrand::textMuted(), 1.6));
    stack->addSpacing(6);
    // The accent's text shade: the lens tints and gray300 do not read as text on the card.
    BrandLabel* valueLabel = label(value, 17, 600, QuorrinBrand::textShade(accent));
    valueLabel->setObjectName(QStringLiteral("highlightValue"));
    stack->addWidget(valueLabel);
    stack->addSpacing(4);
    BrandLabel* detailLabel = wrapping(detail, 13, 400, QuorrinBrand::textMuted());
    detailLabel->setObjectName(QStringLiteral("highlightDetail"));
    stack->addWidget(detailLabel);
    return view;
}

QWidget* WeeklyRecapScrollView::buildRewriteLineCard(const QString& line) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("rewriteLineCard"));
    setAdaptiveColors(view, QuorrinBrand::primarySoft(), QuorrinBrand::gray200());
    Layer* layer = Layer::ensure(view);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(6);
    stack->addWidget(label(QStringLiteral("REWRITE"), 11, 500, QuorrinBrand::textMuted(), 1.6));
    stack->addWidget(wrapping(line, 13, 400, QuorrinBrand::textOnLight()));
    return view;
}
